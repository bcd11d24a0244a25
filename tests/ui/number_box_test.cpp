// The number box keeps the first line of text that arrives by paste, drop or
// input method, and nothing else of it is changed; it tells input methods to
// neither keep nor predict what is typed.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

#include "tests/support/window_driver.h"

namespace {

const QString kNumber = QStringLiteral("4539451203987356");

// The roads by which text reaches the box without a key press each.
using Road = std::function<void(QLineEdit*, const QString&)>;

void Paste(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    box->paste();
}

void Drop(QLineEdit* box, const QString& text) {
    QMimeData data;
    data.setText(text);
    // At the end of what the box holds.
    const QPointF at(box->contentsRect().right() - 1, box->height() / 2.0);
    // Qt hands a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    QVERIFY(drop.isAccepted());
}

void Commit(QLineEdit* box, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

}  // namespace

Q_DECLARE_METATYPE(Road)

class NumberBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keepsTheFirstLine_data();
    void keepsTheFirstLine();
    void keepsWhatItHeldAroundThePaste();
    void inputMethodHints();

private:
    QLineEdit* box() const { return driver::NumberBox(*window_); }

    ui::Validate* window_ = nullptr;
};

void NumberBoxTest::init() {
    window_ = driver::StartMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    QTRY_COMPARE(QApplication::focusWidget(), box());
}

void NumberBoxTest::cleanup() {
    delete window_;
    window_ = nullptr;
}

void NumberBoxTest::keepsTheFirstLine_data() {
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("arriving");
    QTest::addColumn<QString>("kept");

    QString manyLines;
    for (int i = 0; i < 10000; ++i) manyLines += kNumber + u'\n';
    const struct {
        const char* name;
        QString arriving;
        QString kept;
    } cases[] = {
        {"LF", kNumber + u'\n', kNumber},
        {"CR LF", kNumber + QStringLiteral("\r\n"), kNumber},
        {"CR", kNumber + u'\r', kNumber},
        {"text after the break", kNumber + QStringLiteral("\nfoo"), kNumber},
        {"ten thousand lines", manyLines, kNumber},
        {"a first line of nothing", u'\n' + kNumber, QString()},
        {"no break", kNumber, kNumber},
        {"blanks, signs and tabs kept", QStringLiteral(" +4539 4512\t0398-7356 "),
         QStringLiteral(" +4539 4512\t0398-7356 ")},
        {"blanks before the break kept", QStringLiteral(" 4539451203987356 \r\n 2nd "),
         QStringLiteral(" 4539451203987356 ")},
    };
    const struct {
        const char* name;
        Road road;
    } roads[] = {{"paste", Paste}, {"drop", Drop}, {"input method", Commit}};
    for (const auto& road : roads) {
        for (const auto& entry : cases) {
            QTest::addRow("%s, %s", road.name, entry.name) << road.road << entry.arriving << entry.kept;
        }
    }
}

void NumberBoxTest::keepsTheFirstLine() {
    QFETCH(Road, road);
    QFETCH(QString, arriving);
    QFETCH(QString, kept);
    road(box(), arriving);
    QCOMPARE(box()->text(), kept);
    QCOMPARE(box()->cursorPosition(), kept.size());
}

void NumberBoxTest::keepsWhatItHeldAroundThePaste() {
    QTest::keyClicks(box(), QStringLiteral("12 34"));
    box()->setCursorPosition(2);
    Paste(box(), QStringLiteral("56\r\n78"));
    QCOMPARE(box()->text(), QStringLiteral("1256 34"));
    QCOMPARE(box()->cursorPosition(), 4);
    // A paste over a selection replaces it with the first line.
    box()->setSelection(0, 4);
    Paste(box(), QStringLiteral("9\n9"));
    QCOMPARE(box()->text(), QStringLiteral("9 34"));
}

// What an input method reads from the focused box before it handles a key.
void NumberBoxTest::inputMethodHints() {
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    QVERIFY(inputMethod->queryFocusObject(Qt::ImEnabled, {}).toBool());
    const auto hints = Qt::InputMethodHints(inputMethod->queryFocusObject(Qt::ImHints, {}).toInt());
    QVERIFY(hints.testFlag(Qt::ImhSensitiveData));
    QVERIFY(hints.testFlag(Qt::ImhNoPredictiveText));
}

QTEST_MAIN(NumberBoxTest)
#include "number_box_test.moc"
