// Keeps Qt's screen-reader bridge from starting a D-Bus session bus.
#pragma once

// Where no session bus is reachable, tells libdbus so, and hands Qt the
// accessibility bus that the X root window announces, if any. Call it after
// the QApplication exists and before the first window is shown.
void KeepFromAutolaunchingABus();
