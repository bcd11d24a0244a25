// The fonts as this machine resolves them: the named family where it is
// installed, otherwise a stand-in of the same kind that keeps the texts
// within their labels.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

#include "ui/fonts.h"
#include "ui/twips.h"
#include "ui/validate_layout.h"

namespace layout = ui::validate_layout;

class FontsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolves_data();
    void resolves();
};

void FontsTest::resolves_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QStringList>("acceptable");  // the family itself, then its stand-ins
    QTest::addColumn<bool>("fixedPitch");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("room");  // pixels

    const auto addRow = [](const ui::FontChoice& font, QStringList standIns, bool fixedPitch, const QString& sample,
                           const ui::ControlRow& row) {
        const QString family = QString::fromUtf8(font.family);
        QTest::newRow(qPrintable(family)) << family << font.points << (QStringList{family} << standIns) << fixedPitch
                                          << sample << twips::ToPixels(row.rect.width);
    };
    // Sixteen digits in the number box, and each label's own text.
    addRow(layout::kNumberFont, {"DejaVu Sans Mono", "Liberation Mono"}, true, QStringLiteral("4539451203987356"),
           layout::kCajadetexto);
    addRow(layout::kLabelFont, {"Liberation Sans"}, false, QString::fromUtf8(layout::kEnternum.text),
           layout::kEnternum);
    addRow(layout::kTitleFont, {"Liberation Sans", "DejaVu Sans Condensed"}, false,
           QString::fromUtf8(layout::kTitulo.text), layout::kTitulo);
}

void FontsTest::resolves() {
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(QStringList, acceptable);
    QFETCH(bool, fixedPitch);
    QFETCH(QString, sample);
    QFETCH(int, room);

    const QByteArray name = family.toUtf8();
    const QFont font = ui::ResolveFont({std::string_view(name.constData(), static_cast<std::size_t>(name.size())), points});
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());

    const QFontInfo resolved(font);
    // Which of the acceptable families applies depends on what is installed:
    // the first of them that this machine has.
    QString expected;
    for (const QString& candidate : acceptable) {
        if (QFontDatabase::hasFamily(candidate)) {
            expected = candidate;
            break;
        }
    }
    QVERIFY2(!expected.isEmpty(), qPrintable(QStringLiteral("none of %1 is installed").arg(acceptable.join(", "))));
    QCOMPARE(resolved.family(), expected);
    QCOMPARE(resolved.weight(), QFont::Normal);
    QCOMPARE(resolved.fixedPitch(), fixedPitch);

    const int width = QFontMetrics(font).horizontalAdvance(sample);
    QVERIFY2(width <= room, qPrintable(QStringLiteral("%1 px in %2").arg(width).arg(resolved.family())));
}

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
