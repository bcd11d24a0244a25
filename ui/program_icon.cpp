#include "icons.h"

#include <QIcon>
#include <QPixmap>

namespace ui {

// 32 x 32, from the 16-colour VGA palette: a green check mark drawn over a
// small window with a navy title bar. Outside the window and the mark the
// icon is transparent.
const char* const kProgramIconXpm[] = {
    "32 32 8 1",
    ". c None",
    "G c #00FF00",
    "d c #008000",
    "g c #808080",
    "k c #000000",
    "n c #000080",
    "s c #C0C0C0",
    "w c #FFFFFF",
    "................................",
    "................................",
    "...........................ddddd",
    "...........................dGGGd",
    "..........................dGGGGd",
    ".........................dGGGGGd",
    ".kkkkkkkkkkkkkkkkkkkkkkkdGGGGGdd",
    ".ksssssssssssssssssssssddGGGGGd.",
    ".ksnnnnnnnnnnnnnnnnsssndGGGGGd..",
    ".ksnnnnnnnnnnnnnnnnsksdGGGGGd...",
    ".ksnnnnnnnnnnnnnnnnssdGGGGGd....",
    ".kssssssssssssssssssdGGGGGdd....",
    ".kswwwwwwwwwwwwwwwwddGGGGdd.....",
    ".kswwwwwwwwwwwwwwwddGGGGGd......",
    ".kswwwwwwwwwwwwwwwdGGGGGdg......",
    ".ksdddddwwwwwwwwwdGGGGGdkg......",
    ".ksdGGGdwwwwwwwwdGGGGGddkg......",
    ".ksdGGGGdwwwwwwddGGGGddskg......",
    ".ksdGGGGGdwwwwddGGGGGdwskg......",
    ".ksddGGGGGdwwwdGGGGGdwwskg......",
    ".kswddGGGGGdwdGGGGGdwwwskg......",
    ".kswwdGGGGGGdGGGGGdwwwwskg......",
    ".kswwwdGGGGGGGGGGddwwwwskg......",
    ".kswwwwdGGGGGGGGGdwwwwwskg......",
    ".kswwwwwdGGGGGGGdwwwwwwskg......",
    ".kswwwwwwdGGGGGdwwwwwwwskg......",
    ".kswwwwwwwdGGGdwwwwwwwwskg......",
    ".kssssssssdddddssssssssskg......",
    ".kkkkkkkkkkkkkkkkkkkkkkkkg......",
    "..gggggggggggggggggggggggg......",
    "................................",
    "................................",
};

QIcon ProgramIcon() { return QIcon(QPixmap(kProgramIconXpm)); }

}  // namespace ui
