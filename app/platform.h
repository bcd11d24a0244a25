// The window system that the program opens its windows on, chosen before Qt
// starts, and a clean end when there is none.
#pragma once

namespace platform {

// Before the QApplication is created: chooses the window system, and from
// here on a start on which none can be opened prints one line to stderr and
// ends the program with status 1, where Qt would abort, or where it would
// hang with the whole X display held. Qt's own messages are held back until
// Started().
void ChooseWindowSystem();

// Once the QApplication exists: Qt's messages go their usual way again,
// those held back first.
void Started();

}  // namespace platform
