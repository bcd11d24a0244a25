// The message box that shows the verdict of each check.
#pragma once

#include <QIcon>
#include <QMessageBox>

#include "check/cardcheck.h"

namespace ui {

// The verdicts over one window, each in a message box of its own.
class VerdictBox {
public:
    // `owner` outlives this.
    explicit VerdictBox(QWidget& owner) : owner_(owner) {}

    // Shows `message` in a box, modal over the owner, with its text, title
    // and the icon of its style (64 information, 16 critical, any other
    // none), and a single OK button; returns when it is dismissed.
    void show(const cardcheck::CheckMessage& message);

private:
    QWidget& owner_;
    // The first box's OK button's icon, where the style gives the button
    // one: Qt (6.4) makes that icon anew for each box, and the pixmaps of
    // each new icon, once drawn, stay in Qt's pixmap cache up to its bound.
    QIcon okIcon_;
};

}  // namespace ui
