// The fonts as this machine resolves them: the named family where it is
// installed, otherwise a stand-in of the same kind that keeps the texts
// within their labels; and how far a large platform font grows the layouts.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

#include "ui/ayuda_layout.h"
#include "ui/fonts.h"
#include "ui/twips.h"
#include "ui/validate_layout.h"

namespace layout = ui::validate_layout;

class FontsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolves_data();
    void resolves();
    void layoutScale_data();
    void layoutScale();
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

void FontsTest::layoutScale_data() {
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<double>("scale");
    // The usual desktop fonts keep the layouts as drawn, on any monitor.
    QTest::newRow("9 pt") << 9.0 << QSize(1280, 1024) << 1.0;
    QTest::newRow("12 pt") << 12.0 << QSize(1280, 1024) << 1.0;
    QTest::newRow("12 pt, a monitor smaller than the window") << 12.0 << QSize(400, 300) << 1.0;
    QTest::newRow("a font in pixels") << -1.0 << QSize(1280, 1024) << 1.0;
    // Larger ones grow them as much, where the monitor holds that.
    QTest::newRow("16 pt") << 16.0 << QSize(1024, 768) << 16.0 / 12;
    QTest::newRow("24 pt") << 24.0 << QSize(1280, 1024) << 2.0;
    // And no further: the main window's far corner at the width's edge...
    QTest::newRow("48 pt on 1280 x 1024") << 48.0 << QSize(1280, 1024) << 2.2267;
    QTest::newRow("48 pt on 1024 x 768") << 48.0 << QSize(1024, 768) << 1.7810;
    QTest::newRow("96 pt on 1024 x 768") << 96.0 << QSize(1024, 768) << 1.7810;
    QTest::newRow("500 pt on 1024 x 768") << 500.0 << QSize(1024, 768) << 1.7810;
    QTest::newRow("24 pt on 640 x 480") << 24.0 << QSize(640, 480) << 1.1125;
    // ...or at the height's, on a wide and low monitor...
    QTest::newRow("48 pt on 1920 x 600") << 48.0 << QSize(1920, 600) << 1.6313;
    // ...and never smaller than drawn.
    QTest::newRow("24 pt, a monitor smaller than the window") << 24.0 << QSize(400, 300) << 1.0;
    QTest::newRow("48 pt, no monitor") << 48.0 << QSize() << 1.0;
}

void FontsTest::layoutScale() {
    QFETCH(qreal, points);
    QFETCH(QSize, available);
    QFETCH(double, scale);
    const double grown = ui::LayoutScale(points, available);
    QVERIFY2(qAbs(grown - scale) < 1e-4, qPrintable(QString::number(grown, 'f', 6)));
    if (grown == 1.0) return;
    // Grown, both windows lie whole within the monitor, to the pixel as the
    // layouts round them: the main window at its place, the help window
    // anywhere.
    const QRect main = twips::ToPixels(layout::kWindow.client, grown);
    QVERIFY2(main.right() < available.width() && main.bottom() < available.height(),
             qPrintable(QStringLiteral("main window to (%1, %2)").arg(main.right()).arg(main.bottom())));
    const QSize help = twips::ToPixels(ui::ayuda_layout::kWindow.client, grown).size();
    QVERIFY2(help.width() <= available.width() && help.height() <= available.height(),
             qPrintable(QStringLiteral("help window %1 x %2").arg(help.width()).arg(help.height())));
}

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
