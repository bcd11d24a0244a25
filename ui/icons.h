// The icons, drawn as 16-colour XPM data in the source.
#pragma once

class QIcon;

namespace ui {

// The program's own icon, 32 x 32: a green check mark over a small window.
// The main window and the application carry it.
extern const char* const kProgramIconXpm[];

// The help window's own icon, 32 x 32 and 16 x 16, each with a
// transparency mask.
extern const char* const kHelpIconXpm32[];
extern const char* const kHelpIconXpm16[];

QIcon ProgramIcon();
QIcon HelpIcon();

}  // namespace ui
