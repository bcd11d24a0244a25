"""The card number stays private. The real program runs under strace, every
thread and child followed, while a user types a valid number, has it checked,
closes the verdict and leaves by "Exit". The trace must show no connection but
to the X server (and the session bus, where there is one), no file opened or
changed for writing, no other program run, and the number in none of the bytes
that the program writes or sends, its requests to the X server included;
nor does it offer a selection that another program could ask it for.

It runs once with a session bus, as on a desktop, and once without one, where
libdbus would start a bus of its own if the program let it. HOME is a fresh, empty directory, as
for a new user; the program is the one that users run, with no flags."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from program_texts import MAIN_TITLE, VERDICTS
from xdriver import DEADLINE, VALID, Program, ProgramTestCase, SessionBus, children_of, runs, wait_until

BUY = VERDICTS["Valid"].title

# The number as a program may hold it: bytes, QString's UTF-16, UTF-32.
ENCODINGS = ("ascii", "utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be")
# The shortest run of the number's digits that counts as a leak: the longer
# part of any split in two, and more than unrelated bytes hold by chance.
RUN = 8

# Larger than any one buffer that the program writes, so that none is cut.
BUFFER = 1 << 24
# What strace records; a "?" marks a call that not every architecture has.
TRACED = (
    "execve", "execveat",
    "connect", "write", "writev", "pwrite64", "pwritev", "pwritev2", "sendto", "sendmsg", "sendmmsg",
    "openat", "openat2", "?open", "?creat",
    "renameat", "renameat2", "?rename", "unlinkat", "?unlink", "mkdirat", "?mkdir", "?rmdir",
    "truncate", "linkat", "?link", "symlinkat", "?symlink", "mknodat", "?mknod",
)
SENDS = {"write", "writev", "pwrite64", "pwritev", "pwritev2", "sendto", "sendmsg", "sendmmsg"}
OPENS = {"open", "openat", "openat2", "creat"}
CHANGES = {"rename", "renameat", "renameat2", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir",
           "truncate", "link", "linkat", "symlink", "symlinkat", "mknod", "mknodat"}
WRITE_FLAGS = re.compile(r"\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)\b")
X_SOCKET = b"/.X11-unix/X"
# The C library's name service cache: where no runtime directory is named,
# Qt asks for the user's name (getpwuid) to name one in TMPDIR.
NAME_SERVICE_CACHE = b"/run/nscd/socket"
# What another program may ask an X client for: bytes that strace sees only
# once someone asks, so the test looks at who holds them instead.
SELECTIONS = ("PRIMARY", "SECONDARY", "CLIPBOARD")

# strace -xx writes every byte of a string as \xNN, in quotes for the
# arguments and in angle brackets for what -yy says a descriptor is.
HEX = re.compile(r"(?:\\x[0-9a-f]{2})+")
STRING = re.compile(r'"((?:\\x[0-9a-f]{2})*)"')
DESCRIPTOR = re.compile(r"(\d+)<([^>]*)>")
INODE = re.compile(r"[A-Za-z0-9_-]+:\[(\d+)")


def unhex(text):
    return bytes.fromhex(text.replace("\\x", ""))


def readable(text):
    """strace's text with its hex bytes shown as characters, for a message."""
    return HEX.sub(lambda m: unhex(m.group(0)).decode("utf-8", "backslashreplace"), text)


class Call:
    """One finished system call of the trace."""

    def __init__(self, pid, name, args, result, error):
        self.pid, self.name, self.args, self.result, self.error = pid, name, args, result, error

    def paths(self):
        return [unhex(s) for s in STRING.findall(self.args)]

    def data(self):
        """The bytes that a write or send hands over, its buffers in order."""
        return b"".join(self.paths())

    def descriptor(self):
        """The descriptor that the call acts on and what it is: a socket by
        its inode, a file by its path."""
        found = DESCRIPTOR.match(self.args)
        if not found:
            return None, None
        what = readable(found.group(2))
        inode = INODE.match(what)
        return int(found.group(1)), (f"inode {inode.group(1)}" if inode else what)

    def family(self):
        found = re.search(r"sa_family=(AF_\w+)", self.args)
        return found.group(1) if found else None

    def unix_path(self):
        found = re.search(r'sun_path=@?"((?:\\x[0-9a-f]{2})*)"', self.args)
        return unhex(found.group(1)) if found else None

    def address(self):
        found = re.search(r"\{sa_family=[^}]*\}", self.args)
        return readable(found.group(0)) if found else None

    def __str__(self):
        if self.name in SENDS:  # its buffers may hold what must not be shown
            to = f", to {self.address()}" if self.address() else ""
            return f"{self.pid} {self.name}({readable(self.args.split(',')[0])}, ...{to}) = {self.result}"
        if self.name.startswith("execve"):  # its environment is none of the test's business
            return f"{self.pid} {self.name}({self.paths()[0]!r}, ...) = {self.result} {self.error or ''}".rstrip()
        return f"{self.pid} {self.name}({readable(self.args)}) = {self.result} {self.error or ''}".rstrip()


class Trace:
    """The calls and ends of every thread in an strace -f output file."""

    def __init__(self, path):
        self.calls, self.exits, self.truncated = [], {}, []
        pending = {}
        with open(path, encoding="ascii", errors="replace") as lines:
            for line in lines:
                pid, _, body = line.rstrip("\n").partition(" ")
                body = body.lstrip()
                if not pid.isdigit():
                    continue
                if body.endswith(" <unfinished ...>"):
                    pending[pid] = body[:-len(" <unfinished ...>")]
                    continue
                resumed = re.match(r"<\.\.\. (\w+) resumed>(.*)", body)
                if resumed:
                    body = pending.pop(pid, resumed.group(1) + "(") + resumed.group(2)
                ended = re.match(r"\+\+\+ (?:exited with (\d+)|killed by (\w+)).* \+\+\+$", body)
                if ended:
                    self.exits[int(pid)] = int(ended.group(1)) if ended.group(1) else ended.group(2)
                    continue
                self._add(int(pid), body)

    def _add(self, pid, body):
        head, equals, tail = body.rpartition(") = ")
        name, paren, args = head.partition("(")
        if not equals or not paren or not name.isidentifier():
            return  # a signal or a note of strace's own
        words = tail.split()
        result = words[0] if words else "?"
        error = words[1] if len(words) > 1 and re.fullmatch(r"E[A-Z0-9]+", words[1]) else None
        call = Call(pid, name, args, result.split("<")[0], error)
        if name in SENDS and "..." in args:  # hex bytes hold no dots, so strace cut this
            self.truncated.append(call)
        self.calls.append(call)

    def named(self, *names):
        return [c for c in self.calls if c.name in names]

    def writes(self):
        """The calls that opened a file for writing or made, moved or removed one."""
        opened = [c for c in self.named(*OPENS) if c.name == "creat" or WRITE_FLAGS.search(c.args)]
        return opened + self.named(*CHANGES)


def find(streams, text, run):
    """Where runs of text's characters that long occur in the streams, in any
    of the encodings: one line for each stream and encoding, which says where
    the runs start in text (counted from 1) and never what they are."""
    found = {}
    for name, data in streams.items():
        for encoding in ENCODINGS:
            starts = [i + 1 for i in range(len(text) - run + 1) if text[i:i + run].encode(encoding) in data]
            if starts:
                found[name, encoding] = starts
    return [f"{name} as {encoding}: the runs of {run} from character {', '.join(map(str, starts))}"
            for (name, encoding), starts in found.items()]


def require_strace():
    """The strace program, once it is known to be able to trace here."""
    strace = shutil.which("strace")
    if strace is None:
        raise AssertionError("strace is not installed: install the package strace (./test.sh does)")
    probe = subprocess.run([strace, "-f", "-qq", "-o", os.devnull, "--", "/bin/true"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=DEADLINE)
    if probe.returncode != 0:
        try:
            with open("/proc/sys/kernel/yama/ptrace_scope") as scope_file:
                scope = scope_file.read().strip()
        except OSError:
            scope = "not set (no Yama)"
        if "Operation not permitted" in probe.stderr:
            raise unittest.SkipTest(f"this machine refuses ptrace, which strace needs "
                                    f"(kernel.yama.ptrace_scope {scope}, or a container's seccomp filter)")
        raise AssertionError(
            f"strace cannot trace a program here (status {probe.returncode}: {probe.stderr.strip()}); "
            f"kernel.yama.ptrace_scope is {scope}. This test needs ptrace: run it as root, or with "
            "ptrace_scope 0 or 1, or in a container that allows ptrace (CAP_SYS_PTRACE, no seccomp "
            "filter against it)")
    return strace


class TracedProgram(Program):
    """One run of ccvalidator started by strace, which writes the calls of
    all its threads and children to a trace file."""

    def __init__(self, display, strace, path, trace, environment, stderr=None):
        self.display, self.path = display, path
        command = [strace, "-f", "-q", "--seccomp-bpf", "-yy", "-xx", "-v", "-s", str(BUFFER),
                   "-e", "trace=" + ",".join(TRACED), "-e", "signal=none", "-o", trace, "--", path]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stderr=stderr, env=environment)
        self.pid = wait_until(self._started, "strace to start ccvalidator")

    def _started(self):
        if not self.running():
            raise AssertionError(f"strace ended with status {self.process.returncode} "
                                 "before ccvalidator ran; its message is above")
        return next((pid for pid in children_of(self.process.pid) if runs(pid, self.path)), None)

    def stop(self):
        # strace passes its end on to the program; if the program still runs, end it too.
        super().stop()
        if runs(self.pid, self.path):
            os.kill(self.pid, signal.SIGKILL)


class PrivacyTest(ProgramTestCase):

    def setUp(self):
        self.strace = require_strace()
        self.scratch = tempfile.mkdtemp(prefix="ccv-privacy-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.home = os.path.join(self.scratch, "home")
        os.mkdir(self.home)
        self.tmp = os.path.join(self.scratch, "tmp")
        os.mkdir(self.tmp)

    def test_number_stays_private_with_a_session_bus(self):
        bus = SessionBus(os.path.join(self.scratch, "bus"))
        self.addCleanup(bus.stop)
        self.check_number_privately(bus)

    def test_number_stays_private_without_a_session_bus(self):
        self.check_number_privately(None)

    def test_number_stays_private_without_a_runtime_directory(self):
        # As under su, in a container or a chroot: Qt asks for the runtime
        # directory while it starts, and would make the missing one, or
        # runtime-$USER in TMPDIR where none is named.
        missing = os.path.join(self.scratch, "runtime-missing")
        for what, runtime in (("XDG_RUNTIME_DIR unset", None), ("XDG_RUNTIME_DIR missing", missing)):
            with self.subTest(what):
                self.check_number_privately(None, XDG_RUNTIME_DIR=runtime)
                self.assertFalse(os.path.exists(missing), "it made the missing runtime directory")

    def environment(self, bus, **changes):
        """The test's environment as a new user's: an empty HOME and the
        XDG places at their defaults in it, an empty TMPDIR; the session
        bus if one is given, and the changes, where None unsets."""
        unset = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                 "DBUS_SESSION_BUS_ADDRESS"}
        environment = {k: v for k, v in os.environ.items() if k not in unset}
        environment["HOME"] = self.home
        environment["TMPDIR"] = self.tmp
        if bus is not None:
            environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        for name, value in changes.items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        return environment

    def check_number_privately(self, bus, **changes):
        path = os.path.join(self.scratch, "trace")
        owners = self.selection_owners()
        stderr_path = os.path.join(self.scratch, "stderr")
        with open(stderr_path, "wb") as stderr:
            program = TracedProgram(self.desktop, self.strace, self.path, path, self.environment(bus, **changes),
                                    stderr=stderr)
        self.addCleanup(program.stop)
        main = program.wait_window(MAIN_TITLE)
        program.wait_focus(main, "the main window to take the keyboard focus")
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict on the typed number")
        self.assertEqual(self.desktop.title(box), BUY)
        self.dismiss(program, box)
        offered = [name for name, owner in self.selection_owners().items() if owners[name] != owner]
        self.press(main, "salir")
        self.assertEqual(program.wait_exit(), 0, "ccvalidator (through strace) did not end with success")

        trace = Trace(path)
        self.assertEqual(trace.exits.get(program.pid), 0, "the trace does not run to the program's end")
        self.assertEqual(trace.truncated, [], "strace cut buffers short: raise BUFFER")
        peers = self.peers(trace, bus)
        streams = self.streams(trace, peers)
        x_server = [name for name in streams if name.startswith("the X server")]
        self.assertTrue(x_server, "the trace holds no write to the X server: strace missed the sends")
        # The same search must find a text that the program does send the
        # server, the title of its window, or it could not find the number.
        # Without a session bus a first, short connection asks the root window
        # for the accessibility bus before Qt opens its own.
        self.assertTrue(find({name: streams[name] for name in x_server}, MAIN_TITLE, len(MAIN_TITLE)),
                        "the title is not in the bytes sent to the X server: the trace is read wrong")

        with self.subTest("connections"):
            contacts = [c for c in trace.named("connect", *SENDS) if c.family()]
            allowed = {X_SOCKET, NAME_SERVICE_CACHE} | ({bus.path} if bus else set())
            strange = [c for c in contacts
                       if c.family() != "AF_UNIX" or not any(a in (c.unix_path() or b"") for a in allowed)]
            self.assertEqual([str(c) for c in strange], [],
                             "it reached for something but the X server and the session bus; "
                             "all its connections:\n  " + "\n  ".join(map(str, contacts)))
        with self.subTest("files"):
            self.assertEqual([str(c) for c in trace.writes()], [], "it opened or changed files for writing")
            for name, directory in (("HOME", self.home), ("TMPDIR", self.tmp)):
                left = [os.path.join(d, n) for d, dirs, files in os.walk(directory) for n in dirs + files]
                self.assertEqual(left, [], f"it left files in its empty {name}")
        with self.subTest("messages"):
            with open(stderr_path, encoding="utf-8", errors="replace") as stderr:
                self.assertEqual(stderr.read(), "", "it printed to stderr")
        with self.subTest("programs"):
            started = [c for c in trace.named("execve", "execveat") if c.result == "0"]
            # The first is strace's start of the program itself.
            self.assertEqual([str(c) for c in started[1:]], [], "it ran other programs")
        with self.subTest("number"):
            leaks = find(streams, VALID, RUN)
            self.assertFalse(leaks, "the typed number's digits are in what it wrote or sent:\n  "
                             + "\n  ".join(leaks))
        with self.subTest("selections"):
            self.assertEqual(offered, [], "it offered a selection to other programs")

    def selection_owners(self):
        desktop = self.desktop
        return {name: getattr(owner, "id", owner)
                for name in SELECTIONS for owner in [desktop.d.get_selection_owner(desktop.atom(name))]}

    @staticmethod
    def peers(trace, bus):
        """What each socket that the program connected is connected to."""
        peers = {}
        for call in trace.named("connect"):
            _, name = call.descriptor()
            where = call.unix_path() or b""
            if X_SOCKET in where:
                peers[name] = f"the X server ({name})"
            elif bus is not None and where == bus.path:
                peers[name] = f"the session bus ({name})"
        return peers

    @staticmethod
    def streams(trace, peers):
        """All the bytes that went out through each descriptor, in order,
        named for where they went."""
        streams = {}
        for call in trace.named(*SENDS):
            fd, name = call.descriptor()
            streams.setdefault(peers.get(name) or f"descriptor {fd} ({name})", []).append(call.data())
        return {label: b"".join(parts) for label, parts in streams.items()}


if __name__ == "__main__":
    unittest.main()
