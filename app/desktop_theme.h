// The platform theme that the program gives Qt where Qt would start GTK for
// the desktop's settings.
#pragma once

namespace desktop_theme {

// Before the QApplication: puts the program's own theme first among those
// that Qt tries, unless the user names one (QT_QPA_PLATFORMTHEME). It stands
// in only for Qt's GTK 3 theme, and only where it can give Qt the same
// settings; everywhere else Qt goes on to choose as it would have.
void Offer();

// After the QApplication: the environment as the user gave it.
void Withdraw();

}  // namespace desktop_theme
