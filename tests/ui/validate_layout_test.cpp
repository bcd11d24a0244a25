// The main window as built: places, parents, order, colours, fonts, focus.
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QtTest>

#include "ui/contrast.h"
#include "ui/twips.h"
#include "ui/validate.h"
#include "ui/validate_layout.h"

using ui::ControlRow;
using ui::Validate;
namespace layout = ui::validate_layout;

namespace {

// The layout table holds its names and captions as UTF-8 string views, while findChild() and the
// comparisons want a QString.
QString Text(std::string_view text) { return QString::fromUtf8(text); }

QColor Colour(const ui::Rgb& rgb) { return {rgb.red, rgb.green, rgb.blue}; }

// What each row of the layout table makes, and in which parent.
struct Expected {
    // A reference to the table's own row, so geometry and text come from the table and only the
    // class and the parent are stated here a second time.
    const ControlRow& row;
    const char* className;
    const char* parent;
};

// "Validate" stands here for the object name of the main window, which controls() compares with
// the parent of the control.
constexpr Expected kLayout[] = {
    {layout::kMarco, "QGroupBox", "Validate"},
    {layout::kQuesesto, "QPushButton", "marco"},
    {layout::kSalir, "QPushButton", "marco"},
    {layout::kValidar, "QPushButton", "marco"},
    {layout::kCajadetexto, "QLineEdit", "marco"},
    {layout::kEnternum, "QLabel", "marco"},
    {layout::kTitulo, "QLabel", "Validate"},
};
// Compares the two counts while compiling: a control added to the table without a row above stops
// the build.
static_assert(std::size(kLayout) == layout::kControls.size(), "a control of the table without its class and parent");

// The names of the controls of the given classes, in the table's order.
QStringList NamesOf(std::initializer_list<std::string_view> classNames) {
    QStringList names;
    for (const Expected& e : kLayout) {
        // The name is compared as a string view, so by its characters and not by its address.
        if (std::find(classNames.begin(), classNames.end(), e.className) != classNames.end()) names << Text(e.row.name);
    }
    return names;
}

// Those that the platform draws: in its colours, and those with a caption in its font.
const QStringList kButtons = NamesOf({"QPushButton"});
// These lists are filled before main() runs. That works because kLayout is constexpr and so is
// ready before them.
const QStringList kPlatformDrawn = NamesOf({"QPushButton", "QLineEdit"});
// The number box is missing here because its font comes from the layout table, as fonts() checks.
const QStringList kPlatformFont = NamesOf({"QGroupBox", "QPushButton"});

// Each class keeps its text under a different getter. A widget of another class gives an empty
// string, and the number box gives its entry, which is empty at the start.
QString ControlText(const QWidget* control) {
    if (auto* frame = qobject_cast<const QGroupBox*>(control)) return frame->title();
    if (auto* button = qobject_cast<const QPushButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    return {};
}

// The platform's default font at another size, for as long as this lives.
class PlatformFont {
public:
    // The usual font is copied before the change. A window meant to be sized by the new font has
    // to be made after this object, and, declared after it, is also destroyed before the usual
    // font returns.
    explicit PlatformFont(qreal points) : usual_(QApplication::font()) {
        QFont font = usual_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~PlatformFont() { QApplication::setFont(usual_); }
    // A copy would bring the usual font back a second time, at a moment of its own.
    PlatformFont(const PlatformFont&) = delete;
    PlatformFont& operator=(const PlatformFont&) = delete;

private:
    QFont usual_;
};

// The first role in which two palettes differ, or an empty string.
QString PaletteDifference(const QPalette& actual, const QPalette& expected) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = static_cast<QPalette::ColorRole>(role);
            // NoRole lies inside the range of role numbers but stands for no colour, so it is
            // passed over.
            if (r == QPalette::NoRole) continue;
            // Whole brushes are compared, so a texture or a pattern counts as a difference as
            // well, although the message names just the two colours.
            if (actual.brush(group, r) != expected.brush(group, r)) {
                return QStringLiteral("group %1 role %2: %3 instead of %4")
                    .arg(group)
                    .arg(role)
                    .arg(actual.color(group, r).name(), expected.color(group, r).name());
            }
        }
    }
    return {};
}

// How many pixels of `image` inside `rect` are close to `colour`.
int CountNear(const QImage& image, const QRect& rect, QColor colour) {
    // Each channel may be off by 47 at most, which takes in many of the blended pixels at a
    // glyph's edge. Against pure green (0, 255, 0), a pixel of (40, 210, 30) counts, as 45 is its
    // largest difference; (0, 200, 0) does not, with 55. The rectangle has to lie inside the
    // image.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 48 && qAbs(pixel.green() - colour.green()) < 48 &&
                qAbs(pixel.blue() - colour.blue()) < 48) {
                ++count;
            }
        }
    }
    return count;
}

// The leftmost and the rightmost column of `image` inside `rect` that holds
// a pixel close to `colour`.
std::pair<int, int> ColumnsNear(const QImage& image, const QRect& rect, QColor colour) {
    // Starts as an inverted span, which is also the answer when no column matches: for columns 10
    // to 19 it is {20, 9}.
    std::pair<int, int> span{rect.right() + 1, rect.left() - 1};
    for (int x = rect.left(); x <= rect.right(); ++x) {
        if (CountNear(image, QRect(x, rect.top(), 1, rect.height()), colour) == 0) continue;
        // The columns are visited from left to right, so the latest match is the rightmost so far,
        // and only the first needs a minimum.
        span = {std::min(span.first, x), x};
    }
    return span;
}

}  // namespace

// Each test function and data row gets a window that is built but not shown; tests that need focus
// or a window on the screen show it themselves. Tests of another platform font or palette leave
// window_ alone and build a second window after the change, because that is when a window takes up
// such defaults.
class ValidateLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void window();
    void windowIcon();
    void controls_data();
    void controls();
    void creationOrder();
    void resizingMovesNothing_data();
    void resizingMovesNothing();

    void platformColoursKept_data();
    void platformColoursKept();
    void coloursOnScreen();

    void fonts_data();
    void fonts();
    void platformFonts_data();
    void platformFonts();
    void textsFit_data();
    void textsFit();
    void numberFitsBox();
    void growsWithPlatformFont_data();
    void growsWithPlatformFont();
    void heldByTheScreen_data();
    void heldByTheScreen();
    void standsOutOnBlack_data();
    void standsOutOnBlack();

    void numberBox();
    void focusAtStart();
    void tabChain_data();
    void tabChain();
    void noAccessKeys();
    void accessibleNames_data();
    void accessibleNames();

private:
    template <typename T = QWidget>
    T* control(std::string_view name) const {
        // The search goes down through all levels, so the controls inside the frame are found from
        // the window too. A name that is missing, or that belongs to another class than T, gives
        // null.
        return window_->findChild<T*>(Text(name));
    }

    Validate* window_ = nullptr;
};

void ValidateLayoutTest::init() { window_ = new Validate; }

void ValidateLayoutTest::cleanup() {
    delete window_;
    window_ = nullptr;
}

void ValidateLayoutTest::window() {
    QCOMPARE(window_->windowTitle(), Text(layout::kWindow.title));
    QVERIFY(window_->isWindow());
    // Building the window must not show it; that is left to the caller.
    QVERIFY(!window_->isVisible());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // The client area, not the frame.
    QCOMPARE(window_->geometry(), twips::ToPixels(layout::kWindow.client));

    // The platform window is there to be asked only once the widget has been shown.
    const Qt::WindowFlags flags = window_->windowHandle()->flags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(!(flags & Qt::FramelessWindowHint));
    QVERIFY(!(flags & Qt::CustomizeWindowHint));  // the platform's standard title bar
    // A window of fixed size has equal minimum and maximum sizes, so the difference means that the
    // user can resize it.
    QVERIFY(window_->minimumSize() != window_->maximumSize());
}

void ValidateLayoutTest::windowIcon() {
    const QIcon icon = window_->windowIcon();
    QVERIFY(!icon.isNull());
    // The icon must hold this size itself; otherwise the pixmap taken below could be one scaled
    // from another size.
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    // A green check mark: many pure green pixels.
    QVERIFY2(CountNear(image, image.rect(), Qt::green) > 60, "no green check mark");
}

void ValidateLayoutTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // One row for each control, with the rectangle turned from twips into pixels. That rectangle
    // is relative to the control's parent, as QWidget::geometry() is for a child.
    for (const Expected& e : kLayout) {
        QTest::newRow(qPrintable(Text(e.row.name)))
            << Text(e.row.name) << e.className << e.parent << twips::ToPixels(e.row.rect) << Text(e.row.text);
    }
}

void ValidateLayoutTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    // All matches are fetched, where findChild() would stop at the first and hide a second control
    // of the same name.
    const auto matches = window_->findChildren<QWidget*>(name);
    QCOMPARE(matches.size(), 1);
    QWidget* widget = matches.front();
    // inherits() accepts subclasses too, so the window may use a class derived from the one named
    // here.
    QVERIFY2(widget->inherits(qPrintable(className)), widget->metaObject()->className());
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(ControlText(widget), text);
    // The window is not shown in this test, so isVisible() would be false for each control.
    // isVisibleTo() asks whether the control would appear along with the window.
    QVERIFY(widget->isVisibleTo(window_));
}

void ValidateLayoutTest::creationOrder() {
    // QObject keeps children in the order they were made; a control made
    // later is drawn over an earlier one.
    QStringList order;
    // Depth first: a parent is noted before its children, and all of them before its next sibling.
    // Children that are no widgets, or that have no name, are skipped together with what they
    // contain. It is a std::function so that the lambda can call itself.
    const std::function<void(const QObject*)> walk = [&](const QObject* parent) {
        for (const QObject* child : parent->children()) {
            if (!child->isWidgetType() || child->objectName().isEmpty()) continue;
            order << child->objectName();
            walk(child);
        }
    };
    walk(window_);
    QStringList expected;
    for (const ControlRow* row : layout::kControls) expected << Text(row->name);
    QCOMPARE(order, expected);
}

void ValidateLayoutTest::resizingMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(900, 600);
    QTest::newRow("smaller") << QSize(200, 90);
    // The default QSize is invalid, and resizingMovesNothing() takes that as the sign to maximise
    // the window.
    QTest::newRow("maximised") << QSize();
}

void ValidateLayoutTest::resizingMovesNothing() {
    QFETCH(QSize, size);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    if (size.isValid()) {
        window_->resize(size);
        // The window system may carry out the resize later, so the test waits for the size before
        // it looks at the controls.
        QTRY_COMPARE(window_->size(), size);
    } else {
        window_->showMaximized();
        QTRY_VERIFY(window_->isMaximized());
    }
    // The controls keep their places from the table at each window size: they are neither
    // stretched nor moved to follow it.
    for (const ControlRow* row : layout::kControls) {
        QCOMPARE(control(row->name)->geometry(), twips::ToPixels(row->rect));
    }
}

void ValidateLayoutTest::platformColoursKept_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : kPlatformDrawn) QTest::newRow(qPrintable(name)) << name;
}

void ValidateLayoutTest::platformColoursKept() {
    // The black window and the green caption of the frame must not leak into
    // its buttons and number box.
    QFETCH(QString, name);
    QWidget* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget);
    // The expected palette is the one for the widget's class, as a platform may give buttons or
    // text boxes colours other than the application's general ones.
    const QString difference = PaletteDifference(widget->palette(), QApplication::palette(widget));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void ValidateLayoutTest::coloursOnScreen() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // grab() paints the window into a pixmap of its own, so other windows on the desktop cannot
    // get into the picture.
    const QImage shot = window_->grab().toImage();
    const auto rectOf = [&](const char* name) {
        QWidget* widget = control(name);
        // The geometry of a control in the frame counts from the frame, while the picture counts
        // from the window, so the corner has to be mapped.
        return QRect(widget->mapTo(window_, QPoint(0, 0)), widget->size());
    };

    // Black behind everything, the labels' own rectangles included.
    const QColor black = Colour(layout::kBlack);
    // Single points away from texts and lines, where the colour has to match exactly. The point in
    // the frame lies 8 pixels in from its corner, clear of its line.
    QCOMPARE(shot.pixelColor(2, 2), black);
    QCOMPARE(shot.pixelColor(rectOf("titulo").topLeft() + QPoint(1, 1)), black);
    QCOMPARE(shot.pixelColor(rectOf("enternum").topLeft() + QPoint(1, 1)), black);
    QCOMPARE(shot.pixelColor(rectOf("marco").bottomRight() - QPoint(8, 8)), black);

    // These counts also make sure that the searches for columns below find some coloured pixels
    // and not the inverted empty span.
    QVERIFY2(CountNear(shot, rectOf("titulo"), Colour(layout::kRed)) > 100, "title not drawn in red");
    QVERIFY2(CountNear(shot, rectOf("enternum"), Colour(layout::kYellow)) > 20, "label not drawn in yellow");
    // The title in the middle of its label, "Enter number:" against the
    // number box.
    const QRect title = rectOf("titulo");
    const auto [titleLeft, titleRight] = ColumnsNear(shot, title, Colour(layout::kRed));
    // The gaps left and right of the text may differ by 2 pixels, since an odd remainder cannot be
    // halved: 50 on the left and 51 on the right passes.
    QVERIFY2(qAbs((titleLeft - title.left()) - (title.right() - titleRight)) <= 2,
             qPrintable(QStringLiteral("title text from %1 to %2 in %3 to %4")
                            .arg(titleLeft).arg(titleRight).arg(title.left()).arg(title.right())));
    const QRect label = rectOf("enternum");
    const auto [labelLeft, labelRight] = ColumnsNear(shot, label, Colour(layout::kYellow));
    // The gap on the right has to be less than half of the one on the left. Gaps of 30 left and 10
    // right pass, as 20 < 30; centred text with 20 on both sides fails, as 40 is not below 20.
    QVERIFY2(2 * (label.right() - labelRight) < labelLeft - label.left(),
             qPrintable(QStringLiteral("label text from %1 to %2 in %3 to %4")
                            .arg(labelLeft).arg(labelRight).arg(label.left()).arg(label.right())));
    // The caption sits in the frame's top strip, above its children.
    const QRect caption(rectOf("marco").topLeft(), QSize(rectOf("marco").width(), 20));
    QVERIFY2(CountNear(shot, caption, Colour(layout::kGreen)) > 10, "frame caption not drawn in green");
    // None at all: the frame's green must not reach the button's caption.
    QCOMPARE(CountNear(shot, rectOf("validar"), Colour(layout::kGreen)), 0);
}

void ValidateLayoutTest::fonts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("fixedPitch");
    // The first tuple sets the type for the list, and the two braced entries after it are
    // converted to that type.
    for (const auto& [row, font, fixedPitch] : {std::tuple{layout::kCajadetexto, layout::kNumberFont, true},
                                                {layout::kEnternum, layout::kLabelFont, false},
                                                {layout::kTitulo, layout::kTitleFont, false}}) {
        // The family shows in the row's name for whoever reads a failure; it is not compared,
        // since a machine may lack that font.
        QTest::addRow("%s %s", qPrintable(Text(row.name)), qPrintable(Text(font.family)))
            << Text(row.name) << font.points << fixedPitch;
    }
}

void ValidateLayoutTest::fonts() {
    QFETCH(QString, name);
    QFETCH(qreal, points);
    QFETCH(bool, fixedPitch);
    QWidget* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget);
    const QFont font = widget->font();
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic());
    QVERIFY(!font.underline());
    QVERIFY(!font.strikeOut());
    // A QFont is a request, and QFontInfo tells what the machine found for it. A substitute could
    // be bold, slanted or of variable pitch although the request is right.
    const QFontInfo resolved(font);
    QCOMPARE(resolved.weight(), QFont::Normal);
    QVERIFY(!resolved.italic());
    if (fixedPitch) QVERIFY2(resolved.fixedPitch(), qPrintable(resolved.family()));
}

void ValidateLayoutTest::platformFonts_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : kPlatformFont) QTest::newRow(qPrintable(name)) << name;
}

void ValidateLayoutTest::platformFonts() {
    QFETCH(QString, name);
    QWidget* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget);
    // Compared with the font for the widget's class, which a platform may set apart from its
    // general font.
    QCOMPARE(widget->font(), QApplication::font(widget));
}

void ValidateLayoutTest::textsFit_data() {
    QTest::addColumn<QString>("name");
    for (const ControlRow* row : layout::kControls) {
        // The number box has no caption to measure; numberFitsBox() measures a whole number in it
        // instead.
        if (!row->text.empty()) QTest::newRow(qPrintable(Text(row->name))) << Text(row->name);
    }
}

void ValidateLayoutTest::textsFit() {
    // With the fonts that this machine actually resolves, no caption is cut.
    QFETCH(QString, name);
    QWidget* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget);
    const QFontMetrics metrics(widget->font());
    const QString text = ControlText(widget);
    const int width = metrics.horizontalAdvance(text);
    // Put together before the checks, so that a failure of either gives all the measurements, with
    // the family that was really used.
    const QString info = QStringLiteral("%1 px wide, %2 px high in %3 %4 pt; room %5 x %6")
                             .arg(width)
                             .arg(metrics.height())
                             .arg(QFontInfo(widget->font()).family())
                             .arg(widget->font().pointSizeF())
                             .arg(widget->width())
                             .arg(widget->height());
    // This compares with the full width of the widget. The margin inside a button's bevel is taken
    // into account in growsWithPlatformFont().
    QVERIFY2(width <= widget->width(), qPrintable(info));
    QVERIFY2(metrics.height() <= widget->height(), qPrintable(info));
}

void ValidateLayoutTest::numberFitsBox() {
    auto* box = control<QLineEdit>("cajadetexto");
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // The floating-point metrics keep the fraction of each digit's width, which would add up over
    // sixteen digits if it were rounded off.
    const QFontMetricsF metrics(box->font());
    const QString number = QStringLiteral("4539451203987356");
    // Fixed pitch: every digit as wide as any other.
    for (const QChar digit : QStringLiteral("0123456789")) {
        QCOMPARE(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('0')));
    }
    // The room for text is what the box's border and its text margins leave. The number has to be
    // narrower than that, not just equal to it.
    const QRect room = box->contentsRect() - box->textMargins();
    QVERIFY2(metrics.horizontalAdvance(number) < room.width(),
             qPrintable(QStringLiteral("%1 px for %2 px").arg(metrics.horizontalAdvance(number)).arg(room.width())));
    QVERIFY2(metrics.height() <= box->height(), qPrintable(QString::number(metrics.height())));
}

void ValidateLayoutTest::growsWithPlatformFont_data() {
    QTest::addColumn<qreal>("points");
    QTest::addColumn<double>("scale");
    // The usual desktop defaults keep the layout to the pixel.
    QTest::newRow("9 pt") << 9.0 << 1.0;
    // The last size that keeps the scale at 1. The row before it shows that a smaller font does
    // not shrink the layout either.
    QTest::newRow("12 pt") << 12.0 << 1.0;
    // Above 12 pt the scale is the size divided by 12: 14 pt gives about 1.17, so a control 120
    // pixels wide becomes about 140.
    QTest::newRow("14 pt") << 14.0 << 14.0 / 12;
    QTest::newRow("16 pt") << 16.0 << 16.0 / 12;
}

void ValidateLayoutTest::growsWithPlatformFont() {
    QFETCH(qreal, points);
    QFETCH(double, scale);
    const PlatformFont platform(points);
    // Made while the larger font is in force; window_, which init() built before, still has the
    // usual scale.
    Validate grown;

    QCOMPARE(grown.geometry(), twips::ToPixels(layout::kWindow.client, scale));
    for (const ControlRow* row : layout::kControls) {
        const QString name = Text(row->name);
        auto* control = grown.findChild<QWidget*>(name);
        QCOMPARE(control->geometry(), twips::ToPixels(row->rect, scale));
        const QString text = ControlText(control);
        const QFontMetrics metrics(control->font());
        // A button's caption keeps clear of its bevel; a label's text of its edges.
        const int margin = qobject_cast<QPushButton*>(control)
                               ? control->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control)
                               : 0;
        // The margin counts on both sides: a button 100 pixels wide with a margin of 4 has 92 left
        // for its caption.
        QVERIFY2(metrics.horizontalAdvance(text) + 2 * margin <= control->width(),
                 qPrintable(QStringLiteral("%1: %2 px and margins of %3 in %4")
                                .arg(name)
                                .arg(metrics.horizontalAdvance(text))
                                .arg(margin)
                                .arg(control->width())));
        QVERIFY2(metrics.height() <= control->height(), qPrintable(name));
    }
    // The fixed fonts grow with the layout.
    QCOMPARE(grown.findChild<QLabel*>(QStringLiteral("titulo"))->font().pointSizeF(), layout::kTitleFont.points * scale);
    QCOMPARE(grown.findChild<QLabel*>(QStringLiteral("enternum"))->font().pointSizeF(), layout::kLabelFont.points * scale);
    QCOMPARE(grown.findChild<QLineEdit*>(QStringLiteral("cajadetexto"))->font().pointSizeF(),
             layout::kNumberFont.points * scale);
}

void ValidateLayoutTest::heldByTheScreen_data() {
    // Unheld, these sizes would ask for scales of 2, 4 and about 41.7 by the rule of twelve
    // points.
    QTest::addColumn<qreal>("points");
    // Past 16.7 pt the offscreen platform's 800 x 800 holds no more.
    QTest::newRow("24 pt") << 24.0;
    QTest::newRow("48 pt") << 48.0;
    QTest::newRow("500 pt") << 500.0;
}

void ValidateLayoutTest::heldByTheScreen() {
    QFETCH(qreal, points);
    const PlatformFont platform(points);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The expectations below rest on this screen size, so a run on another platform or screen
    // stops here with the reason in plain view.
    QCOMPARE(available, QRect(0, 0, 800, 800));
    Validate grown;

    // The main window grows as far as its far corner reaches the screen's
    // edge, a pixel short at most, in the one scale of its place and size.
    const QRect client = grown.geometry();
    // On this screen available.right() is 799, the last column inside it, so the window's last
    // column has to be 798 or 799. It is the width, therefore, that stops the growth.
    QVERIFY2(available.contains(client) && client.right() >= available.right() - 1,
             qPrintable(QStringLiteral("%1 x %2 at (%3, %4)")
                            .arg(client.width()).arg(client.height()).arg(client.left()).arg(client.top())));
    // Works the scale back from the result: a window 600 pixels wide, whose width in the table
    // comes to 400 pixels, gives 1.5. The conversion to double keeps the division from dropping
    // the fraction.
    const double scale = client.width() * double(twips::kPerPixel) / layout::kWindow.client.width;
    // Less than the font alone would ask for, which shows that the screen did hold the window
    // back.
    QCOMPARE_LT(scale, points / 12);
    // Its place, its controls and its fixed fonts by that scale, within the
    // pixel that the scale read from a width in pixels leaves open.
    const auto near = [scale](const QRect& actual, const twips::Rect& rect) {
        const QRect expected = twips::ToPixels(rect, scale);
        return qAbs(actual.left() - expected.left()) <= 1 && qAbs(actual.top() - expected.top()) <= 1 &&
               qAbs(actual.width() - expected.width()) <= 1 && qAbs(actual.height() - expected.height()) <= 1;
    };
    QVERIFY(near(client, layout::kWindow.client));
    for (const ControlRow* row : layout::kControls) {
        QVERIFY2(near(grown.findChild<QWidget*>(Text(row->name))->geometry(), row->rect), qPrintable(Text(row->name)));
    }
    // The font's size is not rounded to whole pixels, so it gives a second reading of the scale
    // that does not depend on the window's width.
    const double titleScale = grown.findChild<QLabel*>(QStringLiteral("titulo"))->font().pointSizeF() /
                              layout::kTitleFont.points;
    QVERIFY2(qAbs(titleScale - scale) < 0.01, qPrintable(QString::number(titleScale)));
    // Drawn with captions taller than their controls, it clips them and says nothing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    // grab() paints the window even though it is not shown, and any warning with text in it during
    // that painting now fails the test.
    QVERIFY(!grown.grab().isNull());
}

void ValidateLayoutTest::standsOutOnBlack_data() {
    QTest::addColumn<QPalette>("platform");
    QTest::addColumn<bool>("outlined");
    QTest::newRow("the usual palette") << QApplication::palette() << false;
    // A dark theme's: faces, text box and strokes a little lighter than black.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x30, 0x30, 0x30));
    // The constructor derives the other roles from the button and window colours; the ones set
    // here replace what it derived. By the WCAG formula this text box colour has a contrast of
    // only about 1.5 to 1 with black.
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Light, QColor(0x4c, 0x4c, 0x4c));
    dark.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    QTest::newRow("a dark palette") << dark << true;
}

void ValidateLayoutTest::standsOutOnBlack() {
    QFETCH(QPalette, platform);
    QFETCH(bool, outlined);
    const QPalette usual = QApplication::palette();
    QApplication::setPalette(platform);
    // Runs on an early return as well, so a failed check does not leave the dark palette to the
    // tests that follow. The window declared below is destroyed before it.
    const auto restore = qScopeGuard([&usual] { QApplication::setPalette(usual); });
    // Tries the measure itself on its greatest value: white against black is (1 + 0.05) / (0 +
    // 0.05) = 21.
    QCOMPARE(ui::ContrastRatio(Qt::black, Qt::white), 21.0);

    Validate themed;
    themed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed));
    const QImage shot = themed.grab().toImage();
    const auto contrast = [&shot](QPoint at) { return ui::ContrastRatio(shot.pixelColor(at), Qt::black); };
    // Walks `count` pixels from `from` and returns the best contrast met: from x = 10 with a step
    // of 1 and a count of 4, it looks at 10 to 13. It begins at 1, the ratio of two equal colours.
    // Searching a few pixels lets the line lie at whatever depth the style draws it.
    const auto strongest = [&](QPoint from, QPoint step, int count) {
        double best = 1;
        for (int i = 0; i < count; ++i) best = std::max(best, contrast(from + i * step));
        return best;
    };

    // The frame's line, across its left edge at the middle.
    const QRect frame = themed.findChild<QWidget*>(QStringLiteral("marco"))->geometry();
    QVERIFY2(strongest({frame.left(), frame.center().y()}, {1, 0}, 4) >= ui::kBoundaryContrast, "the frame's line");
    for (const QString& name : kPlatformDrawn) {
        QWidget* control = themed.findChild<QWidget*>(name);
        const QRect rect(control->mapTo(&themed, QPoint(0, 0)), control->size());
        // Each edge, from the pixel just outside it to a few inside.
        const double edges[] = {
            strongest({rect.left() - 1, rect.center().y()}, {1, 0}, 4),
            strongest({rect.right() + 1, rect.center().y()}, {-1, 0}, 4),
            strongest({rect.center().x(), rect.top() - 1}, {0, 1}, 4),
            strongest({rect.center().x(), rect.bottom() + 1}, {0, -1}, 4),
        };
        // The weakest of the four edges decides, so a control with one side lost in the black
        // fails.
        QVERIFY2(*std::min_element(std::begin(edges), std::end(edges)) >= ui::kBoundaryContrast, qPrintable(name));
        // An outline only where the platform's face would not show.
        QCOMPARE(shot.pixelColor(rect.topLeft() - QPoint(1, 1)) != QColor(Qt::black), outlined);
    }
}

void ValidateLayoutTest::numberBox() {
    auto* box = control<QLineEdit>("cajadetexto");
    QVERIFY(box->text().isEmpty());
    // Only the horizontal part is compared, because alignment() holds the vertical one as well.
    QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // No limit of its own: a long paste is not cut short.
    const QString longText(100000, QLatin1Char('1'));
    // A QLineEdit holds 32767 characters unless told otherwise, and setText() cuts at that limit
    // too. The 100000 digits stay whole only if the window has raised it.
    box->setText(longText);
    QCOMPARE(box->text().size(), longText.size());
}

void ValidateLayoutTest::focusAtStart() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // The focus arrives with the activation, possibly after the wait above has ended, so the
    // comparison is retried.
    QTRY_COMPARE(QApplication::focusWidget(), control("cajadetexto"));
}

void ValidateLayoutTest::tabChain_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("order");
    // From the control that holds the focus at start, once round and one on.
    QStringList ring;
    for (const ControlRow* row : layout::kTabOrder) ring << Text(row->name);
    // The control that starts with the focus is not part of the order. With a ring of A, B, C, D,
    // mid(1) gives B, C, D and first(2) adds A, B: once round, and one more step to show that it
    // goes on.
    QTest::newRow("Tab") << int(Qt::Key_Tab) << ring.mid(1) + ring.first(2);
    QStringList back(ring.crbegin(), ring.crend());
    // Going back from A, the same ring gives D, C, B, A and then D again. Qt reports Shift+Tab as
    // a key of its own, Key_Backtab.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << back + back.first(1);
}

void ValidateLayoutTest::tabChain() {
    QFETCH(int, key);
    QFETCH(QStringList, order);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // The orders from tabChain_data() hold only from this starting point.
    QTRY_COMPARE(QApplication::focusWidget(), control(layout::kTabOrder.front()->name));
    for (const QString& next : order) {
        // The key goes to whichever control has the focus now, so each step starts where the last
        // one ended.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        // Checked first, because the next line reads the name through this pointer, which is null
        // when no widget has the focus.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

void ValidateLayoutTest::noAccessKeys() {
    for (const ControlRow* row : layout::kControls) {
        const QString text = ControlText(control(row->name));
        QVERIFY2(QKeySequence::mnemonic(text).isEmpty(), qPrintable(Text(row->name)));
        // Stricter than the check before it: mnemonic() passes over a doubled "&&", which stands
        // for a plain ampersand, and this refuses that too.
        QVERIFY2(!text.contains(QLatin1Char('&')), qPrintable(Text(row->name)));
    }
    // A button can also be given a shortcut apart from its caption, so the captions alone do not
    // settle it.
    for (const QString& name : kButtons) {
        QVERIFY2(window_->findChild<QPushButton*>(name)->shortcut().isEmpty(), qPrintable(name));
    }
}

void ValidateLayoutTest::accessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    // The number box, which holds no text of its own, is named after its label.
    for (const ControlRow* row : layout::kControls) {
        // A row without text takes the caption of the label beside it; the other rows are named by
        // their own text.
        QTest::newRow(qPrintable(Text(row->name)))
            << Text(row->name) << Text(row->text.empty() ? layout::kEnternum.text : row->text);
    }
}

void ValidateLayoutTest::accessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QWidget* widget = window_->findChild<QWidget*>(name);
    QVERIFY(widget);
    // Qt owns the interface that it returns, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
}

// Builds the QApplication that the widgets need, then runs the slots in the order of their
// declaration.
QTEST_MAIN(ValidateLayoutTest)
#include "validate_layout_test.moc"
