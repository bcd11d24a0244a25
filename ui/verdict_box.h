// The message box that shows the verdict of each check.
#pragma once

#include <QMessageBox>
#include <QPointer>

#include "check/cardcheck.h"

namespace ui {

// One message box for every verdict over one window, made at the first
// verdict and shown again for each: a box made anew each time would make
// its button's icon anew too, and each new icon fills Qt's pixmap cache
// with pixmaps of its own until the cache's bound.
class VerdictBox {
public:
    // `owner` outlives this; the box is its child.
    explicit VerdictBox(QWidget& owner) : owner_(owner) {}

    // Shows `message` in the box, modal over the owner, with its text, title
    // and the icon of its style (64 information, 16 critical, any other
    // none), and a single OK button; returns when it is dismissed.
    void Show(const cardcheck::CheckMessage& message);

private:
    QWidget& owner_;
    QPointer<QMessageBox> box_;
};

}  // namespace ui
