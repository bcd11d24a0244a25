// Keeps what Qt loads from starting a D-Bus session bus.
#pragma once

// Where no session bus is reachable, tells libdbus and GLib so, and hands Qt
// the accessibility bus that the X root window announces, if any. Call it
// before the QApplication is created: its constructor loads the plugins.
void KeepFromAutolaunchingABus();
