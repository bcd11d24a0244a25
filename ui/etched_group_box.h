// A group box whose frame is an etched line in the platform's light and
// shadow colours, visible on any background, and which outlines the
// controls in it where their own faces would hardly show on it.
#pragma once

#include <QGroupBox>

namespace ui {

class EtchedGroupBox : public QGroupBox {
    Q_OBJECT

public:
    using QGroupBox::QGroupBox;

    // Where the style draws the caption, in the box's coordinates.
    QRect captionRect() const;

protected:
    // Fusion draws the frame from a translucent image, which all but
    // vanishes on a black background; the caption stays the style's.
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
