#include "icons.h"

#include <QIcon>
#include <QPixmap>

namespace ui {

// From the 16-colour VGA palette: a blue question mark in a white speech
// balloon with a black outline and a grey shadow. Outside the balloon and
// its shadow the icon is transparent.
const char* const kHelpIconXpm32[] = {
    "32 32 6 1",
    ". c None",
    "b c #0000FF",
    "g c #808080",
    "k c #000000",
    "n c #000080",
    "w c #FFFFFF",
    "................................",
    ".......kkkkkkkkkkkkkkkkk........",
    "....kkkwwwwwwwwwwwwwwwwwkkk.....",
    "...kwwwwwwwwwwwwwwwwwwwwwwwk....",
    "..kwwwwwwwwwwbbbbbbwwwwwwwwwk...",
    "..kwwwwwwwwwbbbbbbbbnwwwwwwwkg..",
    "..kwwwwwwwwbbbnwwbbbbnwwwwwwkg..",
    ".kwwwwwwwwwbbnwwwwbbbnwwwwwwwk..",
    ".kwwwwwwwwwwnwwwwwbbbnwwwwwwwkg.",
    ".kwwwwwwwwwwwwwwwbbbnwwwwwwwwkg.",
    ".kwwwwwwwwwwwwwwbbbnwwwwwwwwwkg.",
    ".kwwwwwwwwwwwwwbbbnwwwwwwwwwwkg.",
    ".kwwwwwwwwwwwwwbbbnwwwwwwwwwwkg.",
    ".kwwwwwwwwwwwwwbbbnwwwwwwwwwwkg.",
    ".kwwwwwwwwwwwwwwnnwwwwwwwwwwwkg.",
    ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwkg.",
    "..kwwwwwwwwwwwwbbbnwwwwwwwwwkgg.",
    "..kwwwwwwwwwwwwbbbnwwwwwwwwwkg..",
    "..kwwwwwwwwwwwwwnnwwwwwwwwwwkg..",
    "...kwwwwwwwwwwwwwwwwwwwwwwwkgg..",
    "....kkwwwwwwwwwwwwwwwwwwkkkgg...",
    ".....gkwwwwkkkkkkkkkkkkkgggg....",
    ".....kwwwwkgggggggggggggg.......",
    ".....kwwwkgg....................",
    ".....kwwkgg.....................",
    ".....kwkgg......................",
    ".....kkgg.......................",
    "....kkgg........................",
    "....kgg.........................",
    ".....g..........................",
    "................................",
    "................................",
};

// The same balloon redrawn for 16 x 16, not scaled down.
const char* const kHelpIconXpm16[] = {
    "16 16 6 1",
    ". c None",
    "b c #0000FF",
    "g c #808080",
    "k c #000000",
    "n c #000080",
    "w c #FFFFFF",
    "...kkkkkkkkk....",
    ".kkwwwwwwwwwkk..",
    ".kwwwbbbbwwwwkg.",
    "kwwwbbnwbbnwwwk.",
    "kwwwwwwwbbnwwwkg",
    "kwwwwwwbbnwwwwkg",
    "kwwwwwbbnwwwwwkg",
    "kwwwwwwwwwwwwwkg",
    "kwwwwwbbnwwwwwkg",
    ".kwwwwwwwwwwwkgg",
    ".kkwwwwwwwwwkkg.",
    "..gkwkkkkkkkggg.",
    "..kwkgggggggg...",
    "..kkgg..........",
    "..kgg...........",
    "...g............",
};

QIcon HelpIcon() {
    // Decoded once: each help window is made anew, and the pixmaps of each
    // new icon would fill Qt's pixmap cache with copies of their own.
    static const QIcon icon = [] {
        QIcon both;
        both.addPixmap(QPixmap(kHelpIconXpm32));
        both.addPixmap(QPixmap(kHelpIconXpm16));
        return both;
    }();
    return icon;
}

}  // namespace ui
