// The message box that shows the verdict of one check.
#pragma once

#include <QMessageBox>

#include "check/cardcheck.h"

namespace ui {

// Shows `message` in one box, modal over `parent`, with its text, title and
// the icon of its style (64 information, 16 critical, any other none), and a
// single OK button; returns when it is dismissed.
void ShowVerdict(QWidget* parent, const cardcheck::CheckMessage& message);

}  // namespace ui
