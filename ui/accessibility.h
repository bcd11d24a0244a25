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
//   that run to the next word, as AT-SPI reads them; the number box does
//   not report the selection that Qt makes as Tab brings the focus in.
void InstallAccessibility();

}  // namespace ui
