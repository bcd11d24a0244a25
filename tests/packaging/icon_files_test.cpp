// The icon files made at build time, read back by Qt's own PNG and ICO
// readers: each image must be the XPM drawing, or the drawing scaled
// smoothly to 16 x 16.
#include <QImage>
#include <QImageReader>
#include <QtTest>

#include "ui/icons.h"

namespace {

QImage Drawing() { return QImage(ui::kProgramIconXpm); }

QImage SmallDrawing() {
    return Drawing().convertToFormat(QImage::Format_ARGB32).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Empty when the images agree as they are drawn: compared premultiplied, so
// that a reader's rounding of half-transparent colours and the colour of
// transparent pixels do not count.
QString FirstDifference(const QImage& foundImage, const QImage& expectedImage) {
    const QImage found = foundImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage expected = expectedImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (found.size() != expected.size())
        return QStringLiteral("the image is %1x%2, not %3x%4")
            .arg(found.width()).arg(found.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < found.height(); ++y) {
        for (int x = 0; x < found.width(); ++x) {
            const QRgb a = reinterpret_cast<const QRgb*>(found.constScanLine(y))[x];
            const QRgb b = reinterpret_cast<const QRgb*>(expected.constScanLine(y))[x];
            if (a != b)
                return QStringLiteral("pixel (%1, %2) is #%3, not #%4")
                    .arg(x).arg(y).arg(a, 8, 16, QLatin1Char('0')).arg(b, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

}  // namespace

class IconFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void imageIsTheDrawing_data();
    void imageIsTheDrawing();
    void icoHoldsBothSizes();
};

void IconFilesTest::initTestCase() {
    QVERIFY2(QImageReader::supportedImageFormats().contains("ico"),
             "Qt has no ICO reader here (the qico image format plugin)");
}

void IconFilesTest::imageIsTheDrawing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<QImage>("expected");

    QTest::newRow("png 32x32") << QStringLiteral(CCV_ICON_PNG_32) << 0 << Drawing();
    QTest::newRow("png 16x16") << QStringLiteral(CCV_ICON_PNG_16) << 0 << SmallDrawing();
    QTest::newRow("ico 32x32") << QStringLiteral(CCV_ICO_FILE) << 0 << Drawing();
    QTest::newRow("ico 16x16") << QStringLiteral(CCV_ICO_FILE) << 1 << SmallDrawing();
}

void IconFilesTest::imageIsTheDrawing() {
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(QImage, expected);

    QImageReader reader(file);
    QVERIFY2(reader.jumpToImage(index) || index == 0, qPrintable(reader.errorString()));
    const QImage found = reader.read();
    QVERIFY2(!found.isNull(), qPrintable(file + QStringLiteral(": ") + reader.errorString()));
    const QString difference = FirstDifference(found, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void IconFilesTest::icoHoldsBothSizes() {
    QImageReader reader(QStringLiteral(CCV_ICO_FILE));
    QCOMPARE(reader.imageCount(), 2);
}

QTEST_GUILESS_MAIN(IconFilesTest)
#include "icon_files_test.moc"
