// The fonts that Qt knows at start: the installed faces of the families
// that the windows draw with, which draw each font as every installed font
// would; and every installed font once a number box holds text that they
// cannot draw, with the windows' own fonts unchanged.
#include <fontconfig/fontconfig.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSet>
#include <QtTest>

#include "ui/ayuda_layout.h"
#include "ui/font_system.h"
#include "ui/fonts.h"
#include "ui/validate_layout.h"

namespace {

// Arabic, Chinese, Japanese and Korean: no font of the layouts draws them.
const QString kBeyond = QString::fromUtf8("\u0628\u0637\u0627\u0642\u0629 \u5361\u53f7 \u30ab\u30fc\u30c9 \uce74\ub4dc");

// How a font draws: the face that Qt chose for it, and the advance of text
// in it, which any other face or size would change.
struct Drawn {
    QString family;
    QString style;
    int pixelSize;
    qreal advance;
    bool operator==(const Drawn&) const = default;
};

QDebug operator<<(QDebug debug, const Drawn& drawn) {
    return debug << drawn.family << drawn.style << drawn.pixelSize << drawn.advance;
}

// The windows' fonts: the layouts' and the desktop's.
QList<QFont> WindowFonts() {
    namespace validate = ui::validate_layout;
    QList<QFont> fonts;
    for (const ui::FontChoice& choice : {validate::kNumberFont, validate::kLabelFont, validate::kTitleFont,
                                         ui::ayuda_layout::kCajaFont}) {
        fonts << ui::ResolveFont(choice);
    }
    QFont bold = QApplication::font();
    bold.setBold(true);
    fonts << QApplication::font() << QApplication::font("QMessageBox") << bold;
    return fonts;
}

QList<Drawn> Draw(const QList<QFont>& fonts) {
    const QString sample = QStringLiteral("4539 4512 0398 7356 Enter number: What's this? Validate Exit");
    QList<Drawn> drawn;
    for (const QFont& font : fonts) {
        const QFontInfo info(font);
        drawn << Drawn{info.family(), info.styleName(), info.pixelSize(), QFontMetricsF(font).horizontalAdvance(sample)};
    }
    return drawn;
}

// The first family of every installed face, as fontconfig itself lists them.
QSet<QString> InstalledFamilies() {
    QSet<QString> families;
    FcConfig* every = FcInitLoadConfigAndFonts();
    if (FcFontSet* fonts = every ? FcConfigGetFonts(every, FcSetSystem) : nullptr) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
                families << QString::fromUtf8(reinterpret_cast<const char*>(family));
            }
        }
    }
    if (every) FcConfigDestroy(every);
    return families;
}

// The families that Qt knows, without the foundry that it adds where two
// foundries make one family ("Nimbus Mono PS [UKWN]").
QStringList Known() {
    QStringList known = QFontDatabase::families();
    for (QString& family : known) family = family.section(QStringLiteral(" ["), 0, 0);
    return known;
}

// Installed families that Qt does not know of.
QStringList Unknown() {
    const QStringList known = Known();
    QStringList unknown;
    for (const QString& family : InstalledFamilies()) {
        if (!known.contains(family, Qt::CaseInsensitive)) unknown << family;
    }
    return unknown;
}

}  // namespace

class FontSystemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void knowsTheDrawnFamiliesAndNoOthers();
    void drawsAlone_data();
    void drawsAlone();
    void textBeyondItsFontsGivesEveryFont_data();
    void textBeyondItsFontsGivesEveryFont();
};

void FontSystemTest::initTestCase() { ui::LoadFonts(); }

void FontSystemTest::knowsTheDrawnFamiliesAndNoOthers() {
    const QStringList known = QFontDatabase::families();
    for (const QFont& font : WindowFonts()) {
        QVERIFY2(known.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));
    }
    // The package's fonts alone hold families that the windows do not draw
    // (DejaVu Serif, Liberation Serif).
    QVERIFY2(!Unknown().isEmpty(), qPrintable(known.join(", ")));
}

void FontSystemTest::drawsAlone_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("alone");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("digits and blanks") << QStringLiteral("4539 4512-0398/7356") << true;
    QTest::newRow("Latin with accents") << QString::fromUtf8("\u00bfQu\u00e9 es esto?") << true;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\uff14\uff15\uff13\uff19") << false;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0664\u0665\u0663\u0669") << false;
    QTest::newRow("Greek") << QString::fromUtf8("\u03a9") << false;
    QTest::newRow("CJK after digits") << QString::fromUtf8("4539\u5361") << false;
    QTest::newRow("outside the BMP") << QString::fromUtf8("\U0001F4B3") << false;
}

void FontSystemTest::drawsAlone() {
    QFETCH(QString, text);
    QFETCH(bool, alone);
    QCOMPARE(ui::DrawsAlone(ui::ResolveFont(ui::validate_layout::kNumberFont), text), alone);
}

void FontSystemTest::textBeyondItsFontsGivesEveryFont_data() {
    using Give = std::function<void(QLineEdit&)>;
    QTest::addColumn<Give>("give");
    QTest::newRow("typed") << Give([](QLineEdit& box) { box.insert(kBeyond); });
    QTest::newRow("pasted") << Give([](QLineEdit& box) {
        QApplication::clipboard()->setText(kBeyond);
        box.paste();
    });
    QTest::newRow("composed") << Give([](QLineEdit& box) {
        QInputMethodEvent composing(kBeyond, {});
        QApplication::sendEvent(&box, &composing);
    });
    QTest::newRow("committed") << Give([](QLineEdit& box) {
        QInputMethodEvent committing;
        committing.setCommitString(kBeyond);
        QApplication::sendEvent(&box, &committing);
    });
}

void FontSystemTest::textBeyondItsFontsGivesEveryFont() {
    using Give = std::function<void(QLineEdit&)>;
    QFETCH(Give, give);
    const QStringList unknown = Unknown();
    // Each way in needs a process of its own (CMakeLists.txt runs each).
    if (unknown.isEmpty()) QSKIP("Qt knows every installed font already");
    const QList<QFont> fonts = WindowFonts();
    const QList<Drawn> before = Draw(fonts);

    QLineEdit box;
    box.setFont(ui::ResolveFont(ui::validate_layout::kNumberFont));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    give(box);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList known = Known();
    for (const QString& family : unknown) QVERIFY2(known.contains(family, Qt::CaseInsensitive), qPrintable(family));
    // Every font as with only the drawn families: the same face, the same advance.
    QCOMPARE(Draw(fonts), before);
}

QTEST_MAIN(FontSystemTest)
#include "font_system_test.moc"
