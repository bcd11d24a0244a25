// How assistive tools, such as a screen reader over AT-SPI, see the windows.
#pragma once

namespace ui {

// Installs the program's accessible interfaces, once for all windows built
// after it; further calls change nothing. main() installs them before it
// builds any window.
// - A top-level window of no Qt class of its own (a plain QWidget, as both
//   windows are) has the window role, which AT-SPI calls a frame, where Qt
//   gives it the client role, a filler.
// - A read-only text box offers its text, caret and selection, and no
//   editing interface: Qt's own interface for a text box carries out
//   inserts and deletes even when the box is read-only.
// - Both text boxes report one attribute run over the whole text and words
//   that run to the next word, as AT-SPI reads them.
// - The number box tells its focus before the selection that Tab's arrival
//   makes, and keeps reporting its selection when the focus leaves, as a GTK
//   entry does.
// - A frame's caption is a label inside it, as a GTK frame's is.
// Each answers a behaviour of Qt 6.4.2, named where it is written, with
// what would let it go; tests/ui/qt_accessibility_test.cpp fails when Qt no
// longer behaves so.
void InstallAccessibility();

}  // namespace ui
