#include "verdict_box.h"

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

void VerdictBox::Show(const cardcheck::CheckMessage& message) {
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok, &owner_);
        // The texts are fixed plain text; nothing in them is markup.
        box_->setTextFormat(Qt::PlainText);
    }
    box_->setIcon(IconForStyle(message.style));
    box_->setWindowTitle(QString::fromUtf8(message.title));
    box_->setText(QString::fromUtf8(message.text));
    box_->exec();
}

}  // namespace ui
