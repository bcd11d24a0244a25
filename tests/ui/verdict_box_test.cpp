// The verdict box shows its text as written. What it shows for each verdict
// is validate_handlers_test's.
#include <QtTest>

#include "check/cardcheck.h"
#include "tests/support/box_dismisser.h"
#include "ui/verdict_box.h"

// Sends a critical verdict with bold tags in its text through VerdictBox and checks the single box
// that BoxDismisser recorded. The dismisser is created before show() so that it is there when the
// box opens.
class VerdictBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void markupShownAsWritten();
};

void VerdictBoxTest::markupShownAsWritten() {
    constexpr std::string_view text = "You entered <b>non-numeric</b> characters";
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    driver::BoxDismisser dismisser;
    ui::VerdictBox verdicts(owner);
    verdicts.show({text, cardcheck::kStyleCritical, "A title"});

    QCOMPARE(dismisser.seen().size(), 1);
    const driver::SeenBox& seen = dismisser.seen().front();
    QCOMPARE(seen.text, QString::fromUtf8(text));
    // Equal text alone proves little: under Qt::AutoText the same string would still compare
    // equal, yet be drawn in bold without its tags.
    QCOMPARE(seen.textFormat, Qt::PlainText);
    QCOMPARE(int(seen.icon), int(QMessageBox::Critical));
}

QTEST_MAIN(VerdictBoxTest)
#include "verdict_box_test.moc"
