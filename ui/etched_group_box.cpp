#include "etched_group_box.h"

#include <algorithm>

#include <QApplication>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <qdrawutil.h>

namespace ui {

void EtchedGroupBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    const QRect caption = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // Below the caption, where Fusion puts its own frame.
    frame.setTop(std::max(frame.top(), caption.bottom() + 1));
    // A sunken line beside a raised one, in the platform's colours: this
    // box's own palette has the window's black and the caption's green.
    qDrawShadeRect(&painter, frame, QApplication::palette(), /*sunken=*/true, /*lineWidth=*/1);
    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

}  // namespace ui
