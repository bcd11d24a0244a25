"""The main window of the real program under openbox: its place, icon, focus,
tab order, verdict boxes and end."""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import unittest

from Xlib import X, Xatom
from program_texts import HELP_TITLE, MAIN_CLIENT, MAIN_TITLE, TAB_ORDER, VERDICTS, client_place
from xdriver import (DEADLINE, MARKER, VALID,
                     ClipboardOwner, ProgramTestCase, Rect, SessionBus, become_subreaper, children_of, command_of,
                     marked, px, screenshot_path, wait_until)

# _MOTIF_WM_HINTS, as in Motif's <Xm/MwmUtil.h>.
MWM_HINTS_FUNCTIONS_AND_DECORATIONS = 1 | 2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 1, 8, 16, 32
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 1, 32, 64

BUY = VERDICTS["Valid"].title
ERROR = VERDICTS["NonNumeric"].title


def bus_peers(address):
    """The process ids of the connections to the bus at address."""
    def ask(method, *arguments):
        return subprocess.run(["dbus-send", f"--bus={address}", "--print-reply=literal",
                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               f"org.freedesktop.DBus.{method}", *arguments],
                              capture_output=True, text=True, timeout=DEADLINE).stdout
    peers = set()
    for name in ask("ListNames").split():
        if name.startswith(":"):
            answer = ask("GetConnectionUnixProcessID", f"string:{name}").split()
            if answer and answer[-1].isdigit():
                peers.add(int(answer[-1]))
    return peers


def loads(pid, library):
    """Whether the process has the library of that file name mapped."""
    with open(f"/proc/{pid}/maps") as maps:
        return any(line.rstrip().endswith("/" + library) for line in maps)


class MainWindowTest(ProgramTestCase):

    def test_title_icon_and_place(self):
        program, main = self.start()
        self.assertEqual(self.desktop.title(main), MAIN_TITLE)
        self.assertIn((32, 32), self.desktop.icons(main), "no 32 x 32 image in _NET_WM_ICON")
        # The client area, not the frame.
        self.assertEqual(self.desktop.client_rect(main), Rect(*(px(v) for v in MAIN_CLIENT)),
                         f"client area not at {MAIN_CLIENT[:2]} twips with {MAIN_CLIENT[2]} x {MAIN_CLIENT[3]} twips")
        self.assertNotIn("_NET_WM_STATE_MAXIMIZED_VERT", self.desktop.wm_state(main))
        self.assertEqual(program.windows_titled(HELP_TITLE), [], "the help window shows at start")
        self.desktop.screenshot(screenshot_path("main_window"), self.desktop.outer_rect(main))

    def test_typing_lands_in_the_number_box_at_start(self):
        program, main = self.start()
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict on the typed number")
        self.assertEqual(self.desktop.title(box), BUY)

    def test_each_outcome_shows_its_box(self):
        cases = [
            # entry, outcome, screenshot of the first box of its kind
            ("", "NonNumeric", "box_error"),
            ("abc", "NonNumeric", None),
            ("453945120398735", "WrongLength", "box_invalid"),
            ("4539451203987357", "Invalid", None),
            (VALID, "Valid", "box_valid"),
        ]
        for entry, outcome, shot in cases:
            title = VERDICTS[outcome].title
            with self.subTest(entry=entry):
                program, main = self.start()
                self.desktop.type_text(entry)
                box = self.validate(program, main, f"the box titled {title!r}")
                self.assertEqual(self.desktop.title(box), title)
                if shot:
                    self.desktop.screenshot(screenshot_path(shot), self.desktop.outer_rect(box))
                self.dismiss(program, box)
                # The entry stays: the same press gives the same box again.
                again = self.validate(program, main, f"the box titled {title!r} a second time")
                self.assertEqual(self.desktop.title(again), title)
                self.dismiss(program, again)
                self.assertEqual(program.windows(), [main])
                program.stop()

    def test_the_box_is_a_dialog_of_the_main_window(self):
        program, main = self.start()
        box = self.validate(program, main, "the verdict box on an empty entry")
        self.assertEqual(self.desktop.atoms(box, "_NET_WM_WINDOW_TYPE")[:1], ["_NET_WM_WINDOW_TYPE_DIALOG"])
        self.assertEqual(self.desktop.transient_for(box), main.id, "the box is not the main window's")
        self.assertIn("_NET_WM_STATE_MODAL", self.desktop.wm_state(box))
        # What the box asks of any window manager: to be moved and closed,
        # never minimised or maximised. (openbox shows a minimise button on
        # every dialog whatever it asks.)
        flags, functions, decorations = self.desktop.motif_hints(box)
        self.assertEqual(flags & MWM_HINTS_FUNCTIONS_AND_DECORATIONS, MWM_HINTS_FUNCTIONS_AND_DECORATIONS)
        self.assertEqual(functions & (MWM_FUNC_ALL | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), 0)
        self.assertEqual(functions & MWM_FUNC_CLOSE, MWM_FUNC_CLOSE)
        self.assertEqual(decorations & (MWM_DECOR_ALL | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), 0)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", self.desktop.atoms(box, "_NET_WM_ALLOWED_ACTIONS"))

    def test_the_box_is_modal(self):
        program, main = self.start()
        box = self.validate(program, main, "the verdict box on an empty entry")
        self.assertEqual(self.desktop.title(box), ERROR)
        self.assertIn("_NET_WM_STATE_MODAL", self.desktop.wm_state(box))
        # A click on "Exit" while the box is up must not reach the window.
        self.press(main, "salir")
        # Typing goes to the box: Return closes it, and the window is alive
        # to show the next verdict, which comes after the click in X's order.
        program.wait_focus(box, "the box to keep the keyboard focus")
        self.dismiss(program, box)
        again = self.validate(program, main, "a verdict after the click on Exit")
        self.assertEqual(self.desktop.title(again), ERROR)
        self.dismiss(program, again)
        self.assertTrue(program.running())

    def test_tab_order(self):
        # Tab presses from the number box, then space: what follows.
        for tabs, control in enumerate(TAB_ORDER[1:], start=1):
            with self.subTest(tabs=tabs, control=control):
                program, main = self.start()
                for _ in range(tabs):
                    self.desktop.key("Tab")
                self.desktop.key("space")
                if control == "validar":
                    box = self.wait_box(program, [main], "the box of Validate pressed by space")
                    self.assertEqual(self.desktop.title(box), ERROR)
                elif control == "salir":
                    self.assertEqual(program.wait_exit(), 0)
                else:
                    program.wait_window(HELP_TITLE)
                program.stop()

    def test_tab_round_returns_to_the_number_box(self):
        program, main = self.start()
        for _ in TAB_ORDER:
            self.desktop.key("Tab")
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict on the number typed after a Tab for each control")
        self.assertEqual(self.desktop.title(box), BUY, "the typing did not land in the number box")

    def test_enter_and_esc_press_no_button(self):
        for keys in (["Return"], ["KP_Enter"], ["Escape"], ["Return", "Escape"]):
            with self.subTest(keys=keys):
                program, main = self.start()
                for key in keys:
                    self.desktop.key(key)
                # Had a key pressed "Validate", the first box would be the
                # "Error" of the empty entry; had it closed the window, none.
                self.desktop.type_text(VALID)
                self.press(main, "validar")
                box = self.wait_box(program, [main], "the verdict after the keys")
                self.assertEqual(self.desktop.title(box), BUY)
                self.assertEqual(program.windows(), [main, box])
                self.dismiss(program, box)
                program.stop()

    def test_exit_ends_the_program(self):
        program, main = self.start()
        self.press(main, "salir")
        self.assertEqual(program.wait_exit(), 0)

    def test_window_manager_close_ends_the_program(self):
        program, main = self.start()
        self.desktop.wm_close(main)
        self.assertEqual(program.wait_exit(), 0)

    def test_validate_works_after_maximising(self):
        program, main = self.start()
        self.desktop.maximise(main)
        width, _ = self.desktop.screen_size()
        self.wait_maximised(main, width)
        # The button keeps its place in the client area, wherever that now is.
        self.desktop.type_text(VALID)
        box = self.validate(program, main, "the verdict in the maximised window")
        self.assertEqual(self.desktop.title(box), BUY)

    def client_pixels(self, main):
        """The client area as drawn, the number box left out, once two looks
        in a row agree."""
        box = Rect(*map(px, client_place("cajadetexto")))

        def look():
            client = self.desktop.client_rect(main)
            shown, rgb = self.desktop.pixels(client)
            rows = [rgb[y * shown.width * 3:(y + 1) * shown.width * 3] for y in range(shown.height)]
            for y in range(box.y, min(box.y + box.height, shown.height)):
                row = bytearray(rows[y])
                row[box.x * 3:(box.x + box.width) * 3] = bytes(box.width * 3)
                rows[y] = bytes(row)
            return shown, b"".join(rows)

        previous = [None]

        def settled():
            now = look()
            same, previous[0] = now == previous[0], now
            return now if same else None
        return wait_until(settled, "the main window to be drawn")

    def test_qt_options_on_the_command_line_change_nothing(self):
        program, main = self.start()
        plain = self.client_pixels(main)
        program.stop()

        scratch = tempfile.mkdtemp(prefix="ccv-options-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        style_sheet = os.path.join(scratch, "style.qss")
        with open(style_sheet, "w") as sheet:
            sheet.write("* { background: red; color: blue; }\n")
        options = ["-title", "Hacked", "-geometry", "300x100+500+600", "-stylesheet", style_sheet,
                   "-reverse", "-style", "windows", "-name", "hacked", "-platform", "offscreen"]
        # Under -platform offscreen there would be no window to wait for.
        program, main = self.start(arguments=options)
        self.assertEqual(self.desktop.title(main), MAIN_TITLE)
        self.assertEqual(main.get_wm_class(), ("ccvalidator", "ccvalidator"))
        self.assertEqual(self.client_pixels(main), plain, "the options changed the main window's place or look")

    def test_paste_keeps_the_first_line(self):
        """A number copied from a web page or a terminal often brings a line
        break; the single-line box keeps the first line of what is pasted."""
        for name, copied in (("LF", VALID + "\n"), ("CR LF", VALID + "\r\n"), ("text after LF", VALID + "\nfoo")):
            with self.subTest(name):
                program, main = self.start()
                owner = ClipboardOwner(copied)
                self.addCleanup(owner.stop)
                self.desktop.key("v", "Control_L")
                # Read back as a user would: all of it selected and copied.
                self.desktop.key("a", "Control_L")
                self.desktop.key("c", "Control_L")
                clipboard = self.desktop.atom("CLIPBOARD")
                wait_until(lambda: self.desktop.d.get_selection_owner(clipboard).id != owner.window.id,
                           "the program to take the CLIPBOARD with the box's text")
                held = self.desktop.clipboard_text()
                print(f"pasted {copied!r}: the box holds {held!r}")
                self.assertEqual(held, VALID)
                box = self.validate(program, main, "the verdict on the pasted number")
                self.assertEqual(self.desktop.title(box), BUY)
                self.dismiss(program, box)
                self.press(main, "salir")
                self.assertEqual(program.wait_exit(), 0)

    def test_a_shortened_paste_is_undone_alone(self):
        """A paste that the box kept the first line of is one edit: the first
        Ctrl+Z takes back the paste and leaves the typing before it."""
        for name, selection in (("Ctrl+V", "CLIPBOARD"), ("middle button", "PRIMARY")):
            with self.subTest(name):
                program, main = self.start()
                self.desktop.type_text("1234")
                owner = ClipboardOwner("5678\n9", selection)
                self.addCleanup(owner.stop)
                if selection == "CLIPBOARD":
                    self.desktop.key("v", "Control_L")
                else:
                    # To the right of the text, where the cursor goes to its end.
                    left, top, width, height = map(px, client_place("cajadetexto"))
                    client = self.desktop.client_rect(main)
                    self.desktop.click(client.x + left + width - 4, client.y + top + height // 2, button=2)
                self.assert_box_holds("12345678")
                self.desktop.key("z", "Control_L")
                self.assert_box_holds("1234")
                self.press(main, "salir")
                self.assertEqual(program.wait_exit(), 0)

    def assert_box_holds(self, expected):
        """Reads the number box back as a user would, all of it selected and
        copied, until the copy holds `expected` or the deadline passes."""
        self.desktop.key("a", "Control_L")
        self.desktop.key("c", "Control_L")
        clipboard = self.desktop.atom("CLIPBOARD")
        held = []

        def copied():
            if self.desktop.d.get_selection_owner(clipboard) == X.NONE:
                return False
            held.append(self.desktop.clipboard_text())
            return held[-1] == expected
        try:
            wait_until(copied, f"the box to hold {expected!r}")
        except AssertionError:
            self.fail(f"the box holds {held[-1:]!r}, not {expected!r}")
        # Back to the end of the text, with nothing selected.
        self.desktop.key("End")

    def test_leaves_no_process_behind(self):
        self.assertTrue(shutil.which("dbus-launch"),
                        "dbus-launch is not installed, so nothing could be started: install dbus-x11 (./test.sh does)")
        # What the program's children leave when they end comes to this
        # process, not to init, so nothing that outlives the program is lost.
        become_subreaper()
        # Without a bus, each start would have left a dbus-launch, or found
        # the bus that an earlier one left.
        for with_bus, starts in ((False, 20), (True, 1)):
            with self.subTest(session_bus=with_bus):
                scratch = tempfile.mkdtemp(prefix="ccv-processes-")
                self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
                runtime = os.path.join(scratch, "runtime")
                os.mkdir(runtime, 0o700)
                environment = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
                environment["XDG_RUNTIME_DIR"] = runtime
                if with_bus:
                    bus = SessionBus(os.path.join(scratch, "bus"))
                    self.addCleanup(bus.stop)
                    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address
                before = set(children_of(os.getpid()))
                for _ in range(starts):
                    program, main = self.start(environment=environment)
                    self.press(main, "salir")
                    self.assertEqual(program.wait_exit(), 0)
                left = set(children_of(os.getpid())) - before
                commands = sorted(command_of(pid) for pid in left)
                print(f"{'with' if with_bus else 'without'} a session bus: {len(left)} processes left "
                      f"after {starts} starts")
                for pid in left:
                    os.kill(pid, signal.SIGTERM)
                self.assertEqual(commands, [], "processes that the program started outlive it")
                # A bus that an earlier start left behind would serve this
                # one too, and no new process would show.
                self.assertFalse(self.autolaunched_bus(),
                                 "a dbus-daemon autolaunched by an earlier start serves this display")

    def test_no_plugin_starts_a_bus(self):
        """Without a session bus, the plugins that Qt loads as it starts (a
        platform theme, an input method whose daemon does not run) would
        autolaunch one, and leave it running with its address in HOME."""
        self.assertTrue(shutil.which("dbus-launch"),
                        "dbus-launch is not installed, so nothing could be started: install dbus-x11 (./test.sh does)")
        become_subreaper()
        for variable, value, plugin, package in (
                ("QT_QPA_PLATFORMTHEME", "gtk3", "libqgtk3.so", "qt6-gtk-platformtheme"),
                ("QT_IM_MODULE", "fcitx", "libfcitx5platforminputcontextplugin.so", "fcitx5-frontend-qt6")):
            with self.subTest(f"{variable}={value}"):
                scratch = tempfile.mkdtemp(prefix="ccv-plugin-bus-")
                self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
                home, runtime = os.path.join(scratch, "home"), os.path.join(scratch, "runtime")
                os.mkdir(home)
                os.mkdir(runtime, 0o700)
                unset = {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                         "XDG_DATA_HOME", "XDG_STATE_HOME", "QT_QPA_PLATFORMTHEME", "QT_IM_MODULE"}
                environment = {k: v for k, v in os.environ.items() if k not in unset}
                # Whatever the program starts inherits this, under any name.
                marker = f"ccv-plugin-bus-{os.getpid()}-{value}"
                environment.update({variable: value, "HOME": home, "XDG_RUNTIME_DIR": runtime, MARKER: marker})
                program, main = self.start(environment=environment)
                self.assertTrue(loads(program.pid, plugin),
                                f"Qt did not load {plugin} for {variable}={value}: the test proves nothing; "
                                f"install {package} (./test.sh does)")
                self.press(main, "salir")
                self.assertEqual(program.wait_exit(), 0)
                left = marked(marker)
                commands = sorted(command_of(pid) for pid in left)
                for pid in left:
                    os.kill(pid, signal.SIGTERM)
                # Gone, with the selection that would hand their bus to the next start.
                wait_until(lambda: not marked(marker) and not self.autolaunched_bus(), "the leftovers to end")
                self.assertEqual(commands, [], "processes that the program started outlive it")
                written = [os.path.relpath(os.path.join(d, n), home) for d, dirs, files in os.walk(home)
                           for n in dirs + files]
                self.assertEqual(written, [], "it wrote into HOME")

    def test_reaches_the_accessibility_bus_that_the_root_window_announces(self):
        """Without a session bus, a screen reader's bus is known only from the
        X root window, where at-spi-bus-launcher names it."""
        scratch = tempfile.mkdtemp(prefix="ccv-a11y-bus-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        # A plain bus stands in for the accessibility bus: the test only
        # asks who connects to it.
        bus = SessionBus(os.path.join(scratch, "bus"))
        self.addCleanup(bus.stop)
        root, name = self.desktop.root, self.desktop.atom("AT_SPI_BUS")
        root.change_property(name, Xatom.STRING, 8, bus.address.encode())
        self.addCleanup(lambda: (root.delete_property(name), self.desktop.d.sync()))
        self.desktop.d.sync()
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
        environment["XDG_RUNTIME_DIR"] = os.path.join(scratch, "runtime")
        os.mkdir(environment["XDG_RUNTIME_DIR"], 0o700)
        program, _ = self.start(environment=environment)
        wait_until(lambda: program.pid in bus_peers(bus.address),
                   "the program to connect to the accessibility bus on the root window")

    def autolaunched_bus(self):
        """Whether a bus started by dbus-launch --autolaunch serves this
        display: it owns a selection named after the user and the machine."""
        for path in ("/var/lib/dbus/machine-id", "/etc/machine-id"):
            try:
                with open(path) as machine_id:
                    machine = machine_id.read().strip()
                break
            except OSError:
                continue
        else:
            raise AssertionError("no machine id, so libdbus could not autolaunch: the test proves nothing")
        user = pwd.getpwuid(os.getuid()).pw_name
        name = f"_DBUS_SESSION_BUS_SELECTION_{user}_{machine}"
        owner = self.desktop.d.get_selection_owner(self.desktop.atom(name))
        return getattr(owner, "id", owner) != X.NONE

    def wait_maximised(self, main, screen_width):
        wanted = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
        wait_until(lambda: wanted <= self.desktop.wm_state(main)
                   and self.desktop.outer_rect(main).width == screen_width,
                   "the main window to be maximised")


if __name__ == "__main__":
    unittest.main()
