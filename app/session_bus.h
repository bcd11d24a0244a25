// Keeps what Qt loads from starting a D-Bus session bus, and from reaching
// for an accessibility bus that is not this user's.
#pragma once

// Where no session bus is reachable, tells libdbus and GLib so; hands Qt the
// accessibility bus that the X root window announces if it is a local socket
// of this user's that answers, and keeps Qt from taking any other. Call it
// before the QApplication is created: its constructor loads the plugins.
void KeepFromAutolaunchingABus();
