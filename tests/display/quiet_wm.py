"""A window manager that keeps the frame to itself until told, for the
display tests: it frames each window with a title bar and a border where
the window asks to stand, gives no window the focus, lists
_NET_REQUEST_FRAME_EXTENTS and never answers it, and sets
_NET_FRAME_EXTENTS on the mapped windows only when a client sends it the
message CCV_TELL_FRAME, so that a test can act between the map and the
frame. The message CCV_MOVE_FRAME (data: the client window, x, y) moves a
client's frame so that the client stands at (x, y), as a manager that
moves its frame into place after it has told it does (fluxbox); the
manager sets CCV_FRAME_MOVED on the client once it has. CCV_TELL_FRAME
may carry, as data, how many times running to set _NET_FRAME_EXTENTS (at
least once) and, if not 0, that the manager holds the clients' requests to
move until the message CCV_RELEASE, then handles them all at once and puts
each client so moved back where it stood before them: a busy fluxbox tells
the frame in several notes, answers the program's requests late, and then
moves its frame to its own earlier place, so that the program reads that
place again, several times, after it has asked for another. As a third
datum, if not 0, the manager first tells the frame with each client's frame
a pixel above its place, unannounced to the client, and only CCV_RELEASE
puts the frame in place and tells the frame again, as fluxbox does while it
frames a window. (twm and fluxbox
show the other quiet ways: no EWMH at all, and the frame told right after
the map.)

With --frame-at-asked-point it puts the frame's corner, not the client's,
where a new window asks to stand, and tells the frame as soon as it maps
the window, as enlightenment does; it still takes a later request of a
mapped window as the place of its client.

Run as: quiet_wm.py [--frame-at-asked-point]; it runs until it is ended.
"""

import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

# Where the client stands in its frame window, and that window's border.
LEFT, TOP, RIGHT, BOTTOM, BORDER = 4, 23, 4, 4, 2
TELL = "CCV_TELL_FRAME"
MOVE = "CCV_MOVE_FRAME"
MOVED = "CCV_FRAME_MOVED"
RELEASE = "CCV_RELEASE"


class QuietWindowManager:
    def __init__(self, frame_at_asked_point=False):
        self.frame_at_asked_point = frame_at_asked_point
        self.d = display.Display()
        self.root = self.d.screen().root
        self.frames = {}  # client id -> frame
        self.held = None  # the clients' requests to move, while they are held
        self.in_passing = []  # the clients whose frames stand a pixel above their places
        self.clients = {}  # frame id -> client
        self.root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.announce()
        self.d.sync()

    def atom(self, name):
        return self.d.intern_atom(name)

    def announce(self):
        check = self.root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
        for window in (self.root, check):
            window.change_property(self.atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
        supported = ["_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"]
        self.root.change_property(self.atom("_NET_SUPPORTED"), Xatom.ATOM, 32, [self.atom(a) for a in supported])

    def place(self, client, x, y, width, height):
        """The client's corner at (x, y) on the screen: the frame goes around it."""
        frame = self.frames[client.id]
        frame.configure(x=x - LEFT - BORDER, y=y - TOP - BORDER, width=width + LEFT + RIGHT,
                        height=height + TOP + BOTTOM)
        client.configure(width=width, height=height)
        # ICCCM: a client learns its place on the screen from the manager.
        note = event.ConfigureNotify(event=client, window=client, above_sibling=X.NONE, x=x, y=y,
                                     width=width, height=height, border_width=0, override=False)
        client.send_event(note, event_mask=X.StructureNotifyMask)

    def manage(self, client):
        geometry = client.get_geometry()
        frame = self.root.create_window(0, 0, 1, 1, BORDER, X.CopyFromParent,
                                        event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.frames[client.id] = frame
        self.clients[frame.id] = client
        client.change_save_set(X.SetModeInsert)
        client.reparent(frame, LEFT, TOP)
        x, y = geometry.x, geometry.y
        if self.frame_at_asked_point:
            x, y = x + LEFT + BORDER, y + TOP + BORDER
        self.place(client, x, y, geometry.width, geometry.height)

    def tell_frame(self, client):
        client.change_property(self.atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL, 32,
                               [LEFT + BORDER, RIGHT + BORDER, TOP + BORDER, BOTTOM + BORDER])

    def handle(self, note):
        if note.type == X.MapRequest:
            client = note.window
            if client.id not in self.frames:
                self.manage(client)
            client.map()
            self.frames[client.id].map()
            if self.frame_at_asked_point:
                self.tell_frame(client)
        elif note.type == X.ConfigureRequest:
            window = note.window
            if window.id in self.frames and self.held is not None and note.value_mask & (X.CWX | X.CWY):
                self.held.append(note)
            elif window.id in self.frames:
                geometry = window.get_geometry()
                origin = self.root.translate_coords(window, 0, 0)
                mask = note.value_mask
                self.place(window, note.x if mask & X.CWX else origin.x, note.y if mask & X.CWY else origin.y,
                           note.width if mask & X.CWWidth else geometry.width,
                           note.height if mask & X.CWHeight else geometry.height)
                if mask & X.CWStackMode:
                    self.frames[window.id].configure(stack_mode=note.stack_mode)
            elif window.id in self.clients:
                # A user's move: the frame goes, with the client in it.
                client = self.clients[window.id]
                geometry = client.get_geometry()
                self.place(client, note.x + LEFT + BORDER, note.y + TOP + BORDER, geometry.width, geometry.height)
            else:
                # Not managed yet: as asked.
                changes = {name: getattr(note, name) for name, bit in
                           (("x", X.CWX), ("y", X.CWY), ("width", X.CWWidth), ("height", X.CWHeight))
                           if note.value_mask & bit}
                window.configure(**changes)
        elif note.type == X.UnmapNotify and note.window.id in self.frames:
            self.frames[note.window.id].unmap()
        elif note.type == X.DestroyNotify and note.window.id in self.frames:
            frame = self.frames.pop(note.window.id)
            del self.clients[frame.id]
            frame.destroy()
        elif note.type == X.ClientMessage and note.client_type == self.atom(TELL):
            notes, hold, in_passing = note.data[1][:3]
            if hold:
                self.held = []
            for frame in self.frames.values():
                if in_passing:
                    frame.configure(y=frame.get_geometry().y - 1)
                    self.in_passing.append(self.clients[frame.id])
                for _ in range(max(notes, 1)):
                    self.tell_frame(self.clients[frame.id])
        elif note.type == X.ClientMessage and note.client_type == self.atom(RELEASE):
            held, self.held = self.held or [], None
            # The program reads the places only once all is done.
            self.d.grab_server()
            before = {}
            for request in held:
                client = request.window
                if client.id in self.frames and client.id not in before:
                    geometry = client.get_geometry()
                    origin = self.root.translate_coords(client, 0, 0)
                    before[client.id] = (client, origin.x, origin.y, geometry.width, geometry.height)
                self.handle(request)
            for client, *place in before.values():
                self.place(client, *place)
            self.d.ungrab_server()
            in_passing, self.in_passing = self.in_passing, []
            for client in in_passing:
                if client.id in self.frames:
                    frame = self.frames[client.id]
                    frame.configure(y=frame.get_geometry().y + 1)
                    self.tell_frame(client)
                    origin = self.root.translate_coords(client, 0, 0)
                    geometry = client.get_geometry()
                    self.place(client, origin.x, origin.y, geometry.width, geometry.height)
        elif note.type == X.ClientMessage and note.client_type == self.atom(MOVE):
            window, x, y = note.data[1][:3]
            if window in self.frames:
                client = self.d.create_resource_object("window", window)
                geometry = client.get_geometry()
                self.place(client, x, y, geometry.width, geometry.height)
                client.change_property(self.atom(MOVED), Xatom.CARDINAL, 32, [x, y])
        # _NET_REQUEST_FRAME_EXTENTS and every other message: no answer.

    def run(self):
        while True:
            self.handle(self.d.next_event())
            self.d.flush()


if __name__ == "__main__":
    QuietWindowManager(frame_at_asked_point="--frame-at-asked-point" in sys.argv[1:]).run()
