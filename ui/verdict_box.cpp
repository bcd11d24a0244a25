#include "verdict_box.h"

#include <QAbstractButton>
#include <QString>

namespace ui {
namespace {

QMessageBox::Icon IconForStyle(int style) noexcept {
    switch (style) {
    case cardcheck::kStyleInformation:
        return QMessageBox::Information;
    case cardcheck::kStyleCritical:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

}  // namespace

void VerdictBox::show(const cardcheck::CheckMessage& message) {
    // A box of its own each time: Qt (6.4) connects a window's focus object
    // to the application at each activation, and a dialog that its own
    // button hid keeps that connection, so one box shown again would gather
    // one more connection with each verdict.
    QMessageBox box(IconForStyle(message.style), QString::fromUtf8(message.title), QString::fromUtf8(message.text),
                    QMessageBox::Ok, &owner_);
    // The texts are fixed plain text; nothing in them is markup.
    box.setTextFormat(Qt::PlainText);
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    if (okIcon_.isNull()) {
        okIcon_ = ok->icon();
    } else {
        ok->setIcon(okIcon_);
    }
    box.exec();
}

}  // namespace ui
