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

void ShowVerdict(QWidget* parent, const cardcheck::CheckMessage& message) {
    QMessageBox box(IconForStyle(message.style), QString::fromUtf8(message.title), QString::fromUtf8(message.text),
                    QMessageBox::Ok, parent);
    // The texts are fixed plain text; nothing in them is markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace ui
