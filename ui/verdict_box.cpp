#include "verdict_box.h"

#include <QString>

#include "qstring_view.h"

namespace ui {
namespace {

struct StyleIcon {
    int style;
    QMessageBox::Icon icon;
};

constexpr StyleIcon kStyleIcons[] = {
    {cardcheck::kStyleInformation, QMessageBox::Information},
    {cardcheck::kStyleCritical, QMessageBox::Critical},
};

}  // namespace

QMessageBox::Icon IconForStyle(int style) noexcept {
    for (const StyleIcon& entry : kStyleIcons) {
        if (entry.style == style) return entry.icon;
    }
    return QMessageBox::NoIcon;
}

void ShowVerdict(QWidget* parent, const cardcheck::CheckMessage& message) {
    QMessageBox box(IconForStyle(message.style), ToQString(message.title), ToQString(message.text),
                    QMessageBox::Ok, parent);
    // The texts are fixed plain text; nothing in them is markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace ui
