// The verdict box: the icon of each style number, and what one box shows.
#include <QtTest>

#include "check/cardcheck.h"
#include "tests/support/box_dismisser.h"
#include "ui/qstring_view.h"
#include "ui/verdict_box.h"

class VerdictBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void iconForStyle_data();
    void iconForStyle();
    void showsOneBox_data();
    void showsOneBox();
};

void VerdictBoxTest::iconForStyle_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon");
    QTest::newRow("64 information") << 64 << int(QMessageBox::Information);
    QTest::newRow("16 critical") << 16 << int(QMessageBox::Critical);
    QTest::newRow("48 exclamation: not used") << 48 << int(QMessageBox::NoIcon);
    QTest::newRow("32 question: not used") << 32 << int(QMessageBox::NoIcon);
    QTest::newRow("0") << 0 << int(QMessageBox::NoIcon);
}

void VerdictBoxTest::iconForStyle() {
    QFETCH(int, style);
    QFETCH(int, icon);
    QCOMPARE(int(ui::IconForStyle(style)), icon);
}

void VerdictBoxTest::showsOneBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    const cardcheck::CheckMessage& valid = cardcheck::MessageFor(cardcheck::CheckResult::Valid);
    QTest::newRow("information") << ui::ToQString(valid.text) << valid.style << ui::ToQString(valid.title)
                                 << int(QMessageBox::Information);
    QTest::newRow("critical") << "You entered <b>non-numeric</b> characters" << 16 << "Error"
                              << int(QMessageBox::Critical);
}

void VerdictBoxTest::showsOneBox() {
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(QString, title);
    QFETCH(int, icon);
    const QByteArray textUtf8 = text.toUtf8();
    const QByteArray titleUtf8 = title.toUtf8();

    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    driver::BoxDismisser dismisser;
    ui::ShowVerdict(&owner, {std::string_view(textUtf8.constData(), static_cast<std::size_t>(textUtf8.size())),
                             style,
                             std::string_view(titleUtf8.constData(), static_cast<std::size_t>(titleUtf8.size()))});

    QCOMPARE(dismisser.seen().size(), 1);
    const driver::SeenBox& seen = dismisser.seen().front();
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    // Shown as written, never read as markup.
    QCOMPARE(seen.textFormat, Qt::PlainText);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.buttonCount, 1);
    QVERIFY(seen.modality != Qt::NonModal);
    QVERIFY(seen.activeModal);
    QCOMPARE(seen.parent, &owner);
}

QTEST_MAIN(VerdictBoxTest)
#include "verdict_box_test.moc"
