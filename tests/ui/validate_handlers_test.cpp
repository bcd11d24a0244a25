// The presses of "Validate", and the keys that must press nothing.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "tests/support/window_driver.h"

using ui::Validate;
using driver::BoxDismisser;
using driver::SeenBox;
using cardcheck::CheckResult;
Q_DECLARE_METATYPE(CheckResult)

namespace {

// Every Qt message written while it lives.
class MessageLog {
public:
    MessageLog() { previous_ = qInstallMessageHandler(&MessageLog::handle); }
    ~MessageLog() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines() << message; }
    QtMessageHandler previous_;
};

// Types `text` into `widget` key by key, any script included.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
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
    void oneBoxForEveryVerdict();
    void keysPressNothing_data();
    void keysPressNothing();

private:
    QLineEdit* box() const { return driver::NumberBox(*window_); }
    QPushButton* button(const char* name) const { return driver::Button(*window_, name); }

    Validate* window_ = nullptr;
};

void ValidateHandlersTest::init() {
    window_ = driver::StartMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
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
    QTest::newRow("fullwidth digits") << QString::fromUtf8("４５３９４５１２０３９８７３５６")
                                      << CheckResult::NonNumeric << critical;
    QTest::newRow("15 digits") << "453945120398735" << CheckResult::WrongLength << information;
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

    MessageLog log;
    MessageLog::lines().clear();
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
    if (!entry.isEmpty()) {
        for (const QString& line : MessageLog::lines()) QVERIFY2(!line.contains(entry), "the entry was logged");
    }
}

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

// Each verdict is shown in the same box, and the box draws its icons from
// the same pixmaps each time: a box or an icon made anew for each verdict
// fills Qt's pixmap cache with pixmaps of its own.
void ValidateHandlersTest::oneBoxForEveryVerdict() {
    // What a box shows as it comes up; the dismisser answers it after.
    class Watcher : public QObject {
    public:
        Watcher() { QCoreApplication::instance()->installEventFilter(this); }
        ~Watcher() override { QCoreApplication::instance()->removeEventFilter(this); }
        QList<QPointer<QMessageBox>> boxes;
        QList<QList<qint64>> pixmapKeys;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (event->type() != QEvent::Show || box == nullptr) return false;
            boxes << box;
            const QIcon ok = box->button(QMessageBox::Ok)->icon();
            pixmapKeys << QList<qint64>{box->iconPixmap().cacheKey(), ok.pixmap(QSize(16, 16)).cacheKey()};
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
    QCOMPARE(watcher.boxes.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QVERIFY2(watcher.boxes.at(i) && watcher.boxes.at(i) == watcher.boxes.first(), qPrintable(entries.at(i)));
    }
    QCOMPARE(watcher.boxes.first()->parentWidget(), window_);
    QCOMPARE(watcher.pixmapKeys.at(2), watcher.pixmapKeys.at(0));
    QCOMPARE(watcher.pixmapKeys.at(3), watcher.pixmapKeys.at(1));
    // The button's icon is the same whatever the verdict.
    QCOMPARE(watcher.pixmapKeys.at(1).at(1), watcher.pixmapKeys.at(0).at(1));
}

void ValidateHandlersTest::keysPressNothing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("key");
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
    QCOMPARE(QApplication::activeWindow(), window_);
    QCOMPARE(box()->text(), entry);
}

QTEST_MAIN(ValidateHandlersTest)
#include "validate_handlers_test.moc"
