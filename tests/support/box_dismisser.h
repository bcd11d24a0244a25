// Answers every message box shown while it lives, as the user would: once
// the box is up and modal, it notes what the box shows and clicks its OK
// button (or rejects a box that has none). It answers from the box's own
// event loop, posted by the box's show event, so it races no timer.
#pragma once

#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>

namespace driver {

struct SeenBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    Qt::TextFormat textFormat;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount;
    Qt::WindowModality modality;
    QWidget* parent;
    // Shown, and the widget that takes the input, when it was answered.
    bool activeModal;
};

class BoxDismisser : public QObject {
public:
    BoxDismisser() { QCoreApplication::instance()->installEventFilter(this); }
    ~BoxDismisser() override { QCoreApplication::instance()->removeEventFilter(this); }

    const QList<SeenBox>& seen() const { return seen_; }

    // The boxes seen since the last call, forgotten here: a driver of
    // thousands of presses keeps no record of each.
    QList<SeenBox> take() { return std::exchange(seen_, {}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                // exec() shows the box before it runs its event loop: the
                // answer waits for that loop.
                QMetaObject::invokeMethod(box, [this, box] { answer(box); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void answer(QMessageBox* box) {
        seen_.append({box->icon(), box->windowTitle(), box->text(), box->textFormat(), box->standardButtons(),
                      box->buttons().size(), box->windowModality(), box->parentWidget(),
                      box->isVisible() && QApplication::activeModalWidget() == box});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            box->reject();
        }
    }

    QList<SeenBox> seen_;
};

}  // namespace driver
