// Watches for modal message boxes while a handler runs, notes what each one
// shows, and dismisses it with its OK button as the user would.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

// A timer polls every 10 ms, which still fires inside the nested event loop of a box that blocks
// the handler. Each box is copied into the list before it is dismissed, so the record outlives it.
struct SeenBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    Qt::TextFormat textFormat;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount;
    Qt::WindowModality modality;
    QWidget* parent;
};

class BoxDismisser : public QObject {
public:
    BoxDismisser() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &BoxDismisser::poll);
        timer_.start();
    }

    const QList<SeenBox>& seen() const { return seen_; }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may find the same box again before it closes; last_ keeps it from being noted
        // twice, and turns null once the box is destroyed.
        if (!box || !box->isVisible() || box == last_) return;
        last_ = box;
        seen_.append({box->icon(), box->windowTitle(), box->text(), box->textFormat(),
                      box->standardButtons(), box->buttons().size(), box->windowModality(),
                      box->parentWidget()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else {
            // A box without OK must close too, or the blocked handler would never return.
            box->reject();
        }
    }

    QTimer timer_;
    QPointer<QMessageBox> last_;
    QList<SeenBox> seen_;
};
