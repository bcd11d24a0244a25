// The number box keeps the first line of text that arrives by paste, drop or
// input method, and nothing else of it is changed; the shortened arrival is
// undone and redone as the arrival of its first line alone would be. It
// tells input methods to neither keep nor predict what is typed.
#include <functional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

#include "tests/support/window_driver.h"

namespace {

const QString kNumber = QStringLiteral("4539451203987356");

// The roads by which text reaches the box without a key press each.
using Road = std::function<void(QLineEdit*, const QString&)>;

void PasteByKeys(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(box, QKeySequence::Paste);
}

// The box's own call, the road of a program rather than a user's.
void PasteCall(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    box->paste();
}

void PasteByMenu(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    const QPoint at = box->rect().center();
    QContextMenuEvent open(QContextMenuEvent::Keyboard, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &open);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QLatin1String("&Paste"))) paste = action;
    }
    QVERIFY(paste);
    QVERIFY(paste->isEnabled());
    paste->trigger();
    menu->close();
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
    void shortenedArrivalUndoneAsItsFirstLine_data();
    void shortenedArrivalUndoneAsItsFirstLine();
    void pasteOverTypingUndoneAlone();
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
        {"VT", kNumber + u'\v', kNumber},
        {"FF", kNumber + u'\f', kNumber},
        {"NEL", kNumber + QChar(0x0085), kNumber},
        {"line separator", kNumber + QChar(0x2028), kNumber},
        {"paragraph separator", kNumber + QChar(0x2029), kNumber},
        {"paragraph separator, then text", kNumber + QChar(0x2029) + kNumber, kNumber},
        {"line separator after CR LF", kNumber + QStringLiteral("\r\n") + QChar(0x2028), kNumber},
        {"text after the break", kNumber + QStringLiteral("\nfoo"), kNumber},
        {"ten thousand lines", manyLines, kNumber},
        {"a first line of nothing", u'\n' + kNumber, QString()},
        {"no break", kNumber, kNumber},
        {"blanks, signs and tabs kept", QStringLiteral(" +4539 4512\t0398-7356 "),
         QStringLiteral(" +4539 4512\t0398-7356 ")},
        {"other blanks and format characters kept",
         QString(QChar(0x00A0)) + QChar(0x2007) + QChar(0x200B) + QChar(0x001F) + kNumber,
         QString(QChar(0x00A0)) + QChar(0x2007) + QChar(0x200B) + QChar(0x001F) + kNumber},
        {"blanks before the break kept", QStringLiteral(" 4539451203987356 \r\n 2nd "),
         QStringLiteral(" 4539451203987356 ")},
    };
    const struct {
        const char* name;
        Road road;
    } roads[] = {{"paste keys", PasteByKeys}, {"paste menu", PasteByMenu}, {"paste call", PasteCall},
                 {"drop", Drop},        {"input method", Commit}};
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
    PasteByKeys(box(), QStringLiteral("56\r\n78"));
    QCOMPARE(box()->text(), QStringLiteral("1256 34"));
    QCOMPARE(box()->cursorPosition(), 4);
    // A paste over a selection replaces it with the first line.
    box()->setSelection(0, 4);
    PasteByKeys(box(), QStringLiteral("9\n9"));
    QCOMPARE(box()->text(), QStringLiteral("9 34"));
}

namespace {

// What the box shows, and where its cursor stands, after each step.
struct Seen {
    QString text;
    int cursor;
    bool operator==(const Seen&) const = default;
};

char* toString(const Seen& seen) {
    return QTest::toString(QStringLiteral("\"%1\" cursor %2").arg(seen.text).arg(seen.cursor));
}

// Types `typed`, selects `selection` (start, length; none where the length
// is 0), lets `arriving` come by `road`, then goes back and forth through
// the history: what the box shows after each step.
QList<Seen> Walk(QLineEdit* box, const Road& road, const QString& typed, QPoint selection, const QString& arriving) {
    box->setText(QString());  // and with it the history of the last walk
    QTest::keyClicks(box, typed);
    if (selection.y() > 0) box->setSelection(selection.x(), selection.y());
    road(box, arriving);
    QList<Seen> seen{{box->text(), box->cursorPosition()}};
    const auto step = [&](auto act) {
        act();
        seen.append({box->text(), box->cursorPosition()});
    };
    const std::function<void()> undo = [box] { QTest::keySequence(box, QKeySequence::Undo); };
    const std::function<void()> redo = [box] { QTest::keySequence(box, QKeySequence::Redo); };
    for (const auto& act : {undo, undo, undo, redo, redo, redo}) step(act);
    // Typing after the arrival is a step of its own or not, as after the
    // first line alone.
    step([box] { QTest::keyClicks(box, QStringLiteral("0")); });
    step(undo);
    step(undo);
    return seen;
}

}  // namespace

void NumberBoxTest::shortenedArrivalUndoneAsItsFirstLine_data() {
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QPoint>("selection");
    QTest::addColumn<QString>("rest");

    const struct {
        const char* name;
        QString typed;
        QPoint selection;
        QString rest;  // what comes after the first line "5678"
    } cases[] = {
        {"after typing, LF", QStringLiteral("1234"), {}, QStringLiteral("\n9")},
        {"after typing, CR LF and lines", QStringLiteral("1234"), {}, QStringLiteral("\r\n9\r\n10\r\n")},
        {"after typing, paragraph separator", QStringLiteral("1234"), {}, QString(QChar(0x2029)) + u'9'},
        {"into an empty box", QString(), {}, QStringLiteral("\n9")},
        {"over a selection", QStringLiteral("1234"), {1, 2}, QStringLiteral("\n9")},
        {"over all of it", QStringLiteral("1234"), {0, 4}, QStringLiteral("\n9")},
    };
    const struct {
        const char* name;
        Road road;
    } roads[] = {{"paste keys", PasteByKeys}, {"paste menu", PasteByMenu}, {"drop", Drop}, {"input method", Commit}};
    for (const auto& road : roads) {
        for (const auto& entry : cases) {
            QTest::addRow("%s, %s", road.name, entry.name) << road.road << entry.typed << entry.selection << entry.rest;
        }
    }
}

// The box's own history of the first line alone is the measure: Qt's
// paste is a step of its own, an input method's commit joins the typing.
void NumberBoxTest::shortenedArrivalUndoneAsItsFirstLine() {
    QFETCH(Road, road);
    QFETCH(QString, typed);
    QFETCH(QPoint, selection);
    QFETCH(QString, rest);
    const QString firstLine = QStringLiteral("5678");

    const QList<Seen> alone = Walk(box(), road, typed, selection, firstLine);
    const QList<Seen> shortened = Walk(box(), road, typed, selection, firstLine + rest);

    QCOMPARE(shortened, alone);
    // The first undo takes the arrival back.
    QVERIFY(alone.at(0).text.contains(firstLine));
    QVERIFY(!alone.at(1).text.contains(firstLine));
}

// The fault as a user met it, with no measure but the texts.
void NumberBoxTest::pasteOverTypingUndoneAlone() {
    QTest::keyClicks(box(), QStringLiteral("1234"));
    PasteByKeys(box(), QStringLiteral("5678\n9"));
    QCOMPARE(box()->text(), QStringLiteral("12345678"));
    QTest::keySequence(box(), QKeySequence::Undo);
    QCOMPARE(box()->text(), QStringLiteral("1234"));
    QTest::keySequence(box(), QKeySequence::Undo);
    QCOMPARE(box()->text(), QString());
    QTest::keySequence(box(), QKeySequence::Redo);
    QCOMPARE(box()->text(), QStringLiteral("1234"));
    QTest::keySequence(box(), QKeySequence::Redo);
    QCOMPARE(box()->text(), QStringLiteral("12345678"));
    QCOMPARE(box()->cursorPosition(), 8);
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
