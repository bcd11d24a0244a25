#include "etched_group_box.h"

#include <algorithm>

#include <QApplication>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <qdrawutil.h>

#include "contrast.h"

namespace ui {

QRect EtchedGroupBox::captionRect() const {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
}

void EtchedGroupBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    const QRect caption = captionRect();
    // Below the caption, where Fusion puts its own frame; none where a
    // caption taller than the box leaves no room for it.
    frame.setTop(std::max(frame.top(), caption.bottom() + 1));
    // A sunken line beside a raised one, in the platform's colours: this
    // box's own palette has the window's black and the caption's green. The
    // brighter stroke shows the line, and a dark theme's would hardly show.
    const QColor background = palette().color(QPalette::Window);
    QPalette strokes = QApplication::palette();
    const QPalette::ColorRole brighter =
        strokes.light().color().lightness() >= strokes.dark().color().lightness() ? QPalette::Light : QPalette::Dark;
    strokes.setColor(brighter, StandingOut(strokes.color(brighter), background));
    if (frame.isValid()) qDrawShadeRect(&painter, frame, strokes, /*sunken=*/true, /*lineWidth=*/1);

    // A control that a user works draws its face in its background role; a
    // dark theme's face on this background gets an outline just outside
    // the control, in the face's colour lifted until it stands out.
    painter.save();
    for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QColor face = control->palette().color(control->backgroundRole());
        if (control->focusPolicy() == Qt::NoFocus || ContrastRatio(face, background) >= kBoundaryContrast) continue;
        painter.setPen(StandingOut(face, background));
        // A one-pixel pen draws a rectangle's right and bottom edges a pixel
        // outside it.
        painter.drawRect(control->geometry().adjusted(-1, -1, 0, 0));
    }
    // Some styles draw the caption with the painter's pen.
    painter.restore();

    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

}  // namespace ui
