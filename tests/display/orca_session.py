"""The screen reader Orca, as a blind user runs it, in a session that touches
nothing of the machine's own: on a private X display (Xvfb and openbox),
with the session bus, accessibility bus and registry of atspi_session.py,
speech-dispatcher with its dummy module playing into libao's null device,
and Orca itself in a HOME of its own.

Orca refuses to start while another Orca of the same user runs, and `orca
--replace` kills every one: own_orca.py starts it under a process name that
no other Orca looks for, and has it look only for Orcas on its own display.
That needs no namespace, which chroots and many containers refuse.

Orca writes its debug log to a pseudo-terminal, which Python writes a line
at a time, so that each utterance can be read the moment it is spoken; a
thread keeps reading, since Orca blocks once the terminal's buffer is full.
"""

import contextlib
import os
import re
import select
import shutil
import subprocess
import threading
import time
import tty

import own_orca
from private_display import WINDOW_MANAGERS, PrivateDisplay
from atspi_session import ScreenReaderSession
from xdriver import DEADLINE, end, wait_until

SPEECH_DISPATCHER_CONFIG = """AudioOutputMethod "libao"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
"""
# libao, read from HOME: the null device plays nothing and takes no time.
LIBAO_CONFIG = "default_driver=null\n"

# After the time stamp; the quotes end before the voice, if one is named,
# or before a list of voices, as for a line of flat review.
UTTERANCE = re.compile(r" - SPEECH OUTPUT: '(.*)'(\[?\{.*\}\]?| .*)?$")
START_MESSAGE = "Screen reader on."


def missing_programs():
    wanted = {"speech-dispatcher": "speech-dispatcher", "Xvfb": "xvfb", "openbox": "openbox"}
    missing = [package for program, package in wanted.items() if shutil.which(program) is None]
    if not os.path.isfile(own_orca.LAUNCHER):
        missing.append("orca")
    if not os.access("/usr/lib/speech-dispatcher-modules/sd_dummy", os.X_OK):
        missing.append("speech-dispatcher")
    return missing


class DebugLog:
    """Orca's debug log, read from a pseudo-terminal as Orca writes it."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)  # no echo, no line-ending changes
        self.path = os.ttyname(self.slave)
        self.lines = []
        self._lock = threading.Lock()
        self._partial = b""
        self._stop = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stop:
            if not select.select([self.master], [], [], 0.1)[0]:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            *complete, self._partial = (self._partial + chunk).split(b"\n")
            with self._lock:
                self.lines += [line.decode("utf-8", "replace").rstrip("\r") for line in complete]

    def count(self):
        with self._lock:
            return len(self.lines)

    def since(self, mark):
        with self._lock:
            return self.lines[mark:]

    def close(self):
        self._stop = True
        self._thread.join(5)
        os.close(self.master)
        os.close(self.slave)


def utterances(lines):
    """What Orca spoke, in order, from lines of its debug log."""
    return [found.group(1) for line in lines if (found := UTTERANCE.search(line))]


class OrcaSession:
    """Everything above; start() leaves DISPLAY and the session's variables
    in os.environ for the program and the driver, stop() ends it all."""

    def __init__(self, work):
        self.work = work
        self.display = None
        self.session = None
        self.speech = None
        self.orca = None
        self.log = None
        self._saved_environment = None

    def start(self):
        missing = missing_programs()
        if missing:
            raise RuntimeError(f"the Orca test needs the packages {sorted(set(missing))}: ./test.sh installs them")
        try:
            self._start()
        except BaseException:
            # What failed to start says more than what then failed to stop.
            with contextlib.suppress(Exception):
                self.stop()
            raise

    def _start(self):
        self._saved_environment = dict(os.environ)
        self.display = PrivateDisplay(self.work, WINDOW_MANAGERS["openbox"])
        os.environ["DISPLAY"] = self.display.name
        for name in ("AT_SPI_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "WAYLAND_DISPLAY",
                     "SPEECHD_ADDRESS"):
            os.environ.pop(name, None)
        self.session = ScreenReaderSession()
        self.session.start()
        os.environ.update(self.session.environment)
        home = self.session.environment["HOME"]
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_DATA_HOME=os.path.join(home, ".local", "share"), GSETTINGS_BACKEND="keyfile")

        with open(os.path.join(home, ".libao"), "w", encoding="utf-8") as out:
            out.write(LIBAO_CONFIG)
        config = os.path.join(home, "speech-dispatcher")
        os.mkdir(config)
        with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as out:
            out.write(SPEECH_DISPATCHER_CONFIG)
        socket = os.path.join(self.session.environment["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        os.makedirs(os.path.dirname(socket), mode=0o700)
        self.speech = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
             "--communication-method", "unix_socket", "--socket-path", socket,
             "--log-dir", os.path.join(home, "speechd-log")],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self._alive(self.speech, "speech-dispatcher") and os.path.exists(socket),
                   "speech-dispatcher's socket")

        self.log = DebugLog()
        prefs = os.path.join(home, "orca")
        # Where Orca prints why it would not start.
        self.orca_output = os.path.join(self.work, "orca-output.log")
        with open(self.orca_output, "wb") as output:
            self.orca = subprocess.Popen(
                ["/usr/bin/python3", own_orca.__file__,
                 "--disable", "braille,braille-monitor", "--debug-file", self.log.path, "--user-prefs", prefs],
                env=environment, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        self.wait_for(lambda said: START_MESSAGE in said, 0, "Orca to say that it runs")

    def _alive(self, process, name):
        if process.poll() is not None:
            printed = ""
            if process is self.orca:
                with open(self.orca_output, encoding="utf-8", errors="replace") as output:
                    printed = f"; it printed: {output.read().strip()!r}"
            raise AssertionError(f"{name} ended with status {process.returncode}{printed}")
        return True

    def mark(self):
        return self.log.count()

    def said(self, mark):
        return utterances(self.log.since(mark))

    def wait_for(self, probe, mark, what, timeout=DEADLINE):
        """The utterances since mark, once probe(utterances) holds."""
        def check():
            self._alive(self.orca, "Orca")
            said = self.said(mark)
            return said if probe(said) else None
        try:
            return wait_until(check, what, timeout)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; Orca said: {self.said(mark)}") from None

    def wait_log(self, probe, mark, what, timeout=DEADLINE):
        """Waits for a line of Orca's log since mark for which probe(line) holds."""
        def check():
            self._alive(self.orca, "Orca")
            return any(probe(line) for line in self.log.since(mark))
        try:
            wait_until(check, what, timeout)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; Orca said: {self.said(mark)}") from None

    def settle(self, mark, quiet=0.6, timeout=DEADLINE):
        """The utterances since mark once Orca has written nothing for `quiet`
        s: called once what a step waits for is said, it takes in the rest
        of what Orca says to the same events."""
        deadline = time.monotonic() + timeout
        count, since = self.log.count(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.log.count()
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        return self.said(mark)

    def log_since(self, mark):
        return self.log.since(mark)

    def stop(self):
        try:
            for process in (self.orca, self.speech):
                if process is not None:
                    end(process)
            self.orca = self.speech = None
            if self.log is not None:
                self.log.close()
                self.log = None
            # The display's processes are this process's children too, which
            # the session waits for when it stops.
            if self.display is not None:
                self.display.close()
                self.display = None
        finally:
            if self.session is not None:
                self.session.stop()
                self.session = None
            if self._saved_environment is not None:
                os.environ.clear()
                os.environ.update(self._saved_environment)
                self._saved_environment = None
