// The presses of "Validate", and the keys that must press nothing.
#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "tests/support/window_driver.h"

using ui::Validate;
using driver::BoxDismisser;
using driver::SeenBox;
using cardcheck::CheckResult;
// Registers the enum with Qt's meta-type system, so that verdict_data() can have it as a column
// and QFETCH can read it back in verdict().
Q_DECLARE_METATYPE(CheckResult)

namespace {

// Every Qt message written while it lives.
class MessageLog {
public:
    // Installing a handler returns the one it replaces; the destructor puts that one back, so logs
    // have to end in the reverse order of their start.
    MessageLog() { previous_ = qInstallMessageHandler(&MessageLog::handle); }
    ~MessageLog() { qInstallMessageHandler(previous_); }
    // Static, because Qt's message handler is a plain function that carries no object. The list
    // therefore outlives each log, and a test clears it before it relies on what it holds.
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    // Messages are kept here and not passed on to the previous handler, so they do not reach the
    // test's output while a log lives.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines() << message; }
    QtMessageHandler previous_;
};

// Types `text` into `widget` key by key, any script included.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // The line edit inserts the event's text, not its key code, so Key_unknown serves for
        // characters such as fullwidth digits that have no Qt key.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace

class ValidateHandlersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void verdict_data();
    void verdict();
    void sameVerdictTwice();
    void verdictBoxesDrawnFromTheSamePixmaps();
    void keysPressNothing_data();
    void keysPressNothing();

private:
    QLineEdit* box() const { return driver::NumberBox(*window_); }
    QPushButton* button(const char* name) const { return driver::Button(*window_, name); }

    Validate* window_ = nullptr;
};

// Qt Test calls this before each test function and before each data row, so that no entry or focus
// carries over from one row to the next.
void ValidateHandlersTest::init() {
    window_ = driver::StartMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // Focus comes with the activation, which the event loop delivers later; hence the retrying
    // comparison.
    QTRY_COMPARE(QApplication::focusWidget(), box());
}

void ValidateHandlersTest::cleanup() {
    delete window_;
    window_ = nullptr;
}

void ValidateHandlersTest::verdict_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<CheckResult>("result");
    QTest::addColumn<int>("icon");

    const int critical = QMessageBox::Critical;
    const int information = QMessageBox::Information;
    QTest::newRow("empty") << "" << CheckResult::NonNumeric << critical;
    QTest::newRow("letters") << "abc" << CheckResult::NonNumeric << critical;
    QTest::newRow("dashes") << "4539-4512-0398-7356" << CheckResult::NonNumeric << critical;
    // Unicode counts these sixteen characters as digits too, yet the verdict expected is the
    // non-numeric one.
    QTest::newRow("fullwidth digits") << QString::fromUtf8("４５３９４５１２０３９８７３５６")
                                      << CheckResult::NonNumeric << critical;
    QTest::newRow("15 digits") << "453945120398735" << CheckResult::WrongLength << information;
    // This differs from the valid number in its last digit alone, 7 for 6, so neither its length
    // nor its characters can decide the verdict.
    QTest::newRow("invalid 16") << "4539451203987357" << CheckResult::Invalid << information;
    // Nothing is trimmed: seventeen characters are the wrong length.
    QTest::newRow("valid 16 and a blank") << "4539451203987356 " << CheckResult::WrongLength << information;
    QTest::newRow("valid 16") << "4539451203987356" << CheckResult::Valid << information;
}

void ValidateHandlersTest::verdict() {
    QFETCH(QString, entry);
    QFETCH(CheckResult, result);
    QFETCH(int, icon);
    const cardcheck::CheckMessage& message = cardcheck::MessageFor(result);

    Type(box(), entry);
    QCOMPARE(box()->text(), entry);

    // The log starts after the typing, so it covers the press and the verdict. The clearing drops
    // lines that an earlier row left in the static list.
    MessageLog log;
    MessageLog::lines().clear();
    // The dismisser has to stand before the click, because the checks read what it saw as soon as
    // mouseClick() returns.
    BoxDismisser dismisser;
    QTest::mouseClick(button("validar"), Qt::LeftButton);

    QCOMPARE(dismisser.seen().size(), 1);
    const SeenBox& seen = dismisser.seen().front();
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.title, QString::fromUtf8(message.title));
    QCOMPARE(seen.text, QString::fromUtf8(message.text));
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.buttonCount, 1);
    QVERIFY(seen.modality != Qt::NonModal);
    QVERIFY(seen.activeModal);
    QCOMPARE(seen.parent, window_);

    QCOMPARE(box()->text(), entry);
    QVERIFY(window_->isVisible());
    // Every string contains the empty string, so with an empty entry the first message of any kind
    // would fail the check.
    if (!entry.isEmpty()) {
        for (const QString& line : MessageLog::lines()) QVERIFY2(!line.contains(entry), "the entry was logged");
    }
}

// A second press with the entry unchanged must bring up a box of its own and still leave the entry
// alone.
void ValidateHandlersTest::sameVerdictTwice() {
    Type(box(), QStringLiteral("4539451203987356"));
    BoxDismisser dismisser;
    QTest::mouseClick(button("validar"), Qt::LeftButton);
    QTest::mouseClick(button("validar"), Qt::LeftButton);
    QCOMPARE(dismisser.seen().size(), 2);
    const QString title = QString::fromUtf8(cardcheck::MessageFor(CheckResult::Valid).title);
    QCOMPARE(dismisser.seen().at(0).title, title);
    QCOMPARE(dismisser.seen().at(1).title, title);
    QCOMPARE(box()->text(), QStringLiteral("4539451203987356"));
}

namespace {

// The platform's style, with icons on the buttons of dialogs as desktops
// such as GNOME and KDE have them.
class IconsOnDialogButtons : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // This one hint is answered here; the other hints go on to the platform's style.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

// Each verdict box draws its icon and its OK button's icon from the same
// pixmaps as the box of the same style before it: each new pixmap stays in
// Qt's pixmap cache.
void ValidateHandlersTest::verdictBoxesDrawnFromTheSamePixmaps() {
    // The name is read before the style changes, as setStyle() takes over the new style and
    // deletes the old one. The guard brings the platform's style back by that name even when a
    // failed check returns early.
    const QString platformStyle = QApplication::style()->name();
    QApplication::setStyle(new IconsOnDialogButtons(platformStyle));
    const auto restore = qScopeGuard([&] { QApplication::setStyle(platformStyle); });

    // The pixmaps of each box, by Qt's cache keys, as it comes up; the
    // dismisser answers it after.
    class Watcher : public QObject {
    public:
        // A filter on the application object sees the events of the widgets before they do, so the
        // boxes need not be known beforehand.
        Watcher() { QCoreApplication::instance()->installEventFilter(this); }
        ~Watcher() override { QCoreApplication::instance()->removeEventFilter(this); }
        QList<QList<qint64>> keys;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (event->type() != QEvent::Show || box == nullptr) return false;
            const QIcon ok = box->button(QMessageBox::Ok)->icon();
            // Two pixmaps share a cache key when they share their data, so equal keys mean one
            // pixmap used again and not two that look alike. A button without an icon is recorded
            // as 0.
            keys << QList<qint64>{box->iconPixmap().cacheKey(), ok.isNull() ? 0 : ok.pixmap(QSize(16, 16)).cacheKey()};
            return false;
        }
    };

    // Information, critical, and each again.
    const QStringList entries{QStringLiteral("4539451203987356"), QStringLiteral("abc"),
                              QStringLiteral("4539451203987357"), QStringLiteral("4539 4512")};
    Watcher watcher;
    BoxDismisser dismisser;
    for (const QString& entry : entries) {
        box()->setText(entry);
        QTest::mouseClick(button("validar"), Qt::LeftButton);
    }

    QCOMPARE(dismisser.seen().size(), entries.size());
    QCOMPARE(watcher.keys.size(), entries.size());
    // Without this check two missing icons, 0 and 0, would compare equal below and pass for a
    // shared pixmap.
    for (const QList<qint64>& keys : watcher.keys) QVERIFY2(keys.at(1) != 0, "an OK button without its icon");
    QCOMPARE(watcher.keys.at(2), watcher.keys.at(0));
    QCOMPARE(watcher.keys.at(3), watcher.keys.at(1));
    // The button's icon is the same whatever the verdict.
    QCOMPARE(watcher.keys.at(1).at(1), watcher.keys.at(0).at(1));
}

void ValidateHandlersTest::keysPressNothing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("key");
    // Qt tells the main Return key and the keypad's Enter apart, so each has its own row.
    QTest::newRow("Return, empty") << "" << int(Qt::Key_Return);
    QTest::newRow("Enter, empty") << "" << int(Qt::Key_Enter);
    QTest::newRow("Return, valid") << "4539451203987356" << int(Qt::Key_Return);
    QTest::newRow("Escape, empty") << "" << int(Qt::Key_Escape);
    QTest::newRow("Escape, valid") << "4539451203987356" << int(Qt::Key_Escape);
}

void ValidateHandlersTest::keysPressNothing() {
    QFETCH(QString, entry);
    QFETCH(int, key);
    Type(box(), entry);

    QList<QSignalSpy*> spies;
    for (const char* name : {"validar", "salir", "quesesto"}) {
        // The spies are attached after the typing and count clicked(), which a default button
        // would send on Return.
        spies << new QSignalSpy(button(name), &QPushButton::clicked);
    }
    BoxDismisser dismisser;
    QTest::keyClick(box(), static_cast<Qt::Key>(key));
    // Give a posted press or close the chance to happen.
    QTest::qWait(50);

    for (QSignalSpy* spy : spies) QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
    QCOMPARE(dismisser.seen().size(), 0);
    QVERIFY(window_->isVisible());
    // Escape must neither close the window nor take the activation from it.
    QCOMPARE(QApplication::activeWindow(), window_);
    QCOMPARE(box()->text(), entry);
}

// Makes the QApplication and runs the slots. The moc output is included below because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(ValidateHandlersTest)
#include "validate_handlers_test.moc"
