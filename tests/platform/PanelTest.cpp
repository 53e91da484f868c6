// The panel paints its own bevels, border, background and caption; what it
// shows is read back from a grab of the widget.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include <memory>

#include "platform/Fonts.h"
#include "platform/Panel.h"

namespace {

// Navy serves as background and Aqua as text; White and Gray are the light and dark bevel sides,
// Black the single border. They are far enough apart for a pixel to be told by its colour.
const QColor Navy(0, 0, 128);
const QColor Aqua(0, 255, 255);
const QColor White(255, 255, 255);
const QColor Gray(128, 128, 128);
const QColor Black(0, 0, 0);

// grab() paints the widget without it being shown. The fixed 32-bit format lets pixels be compared
// exactly, whatever format the platform's pixmap has.
QImage Render(TPanel& panel)
{
    return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor At(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// The bounding box of the pixels nearer to text than to background colour.
QRect TextBox(const QImage& image, const QRect& inside, const QColor& text, const QColor& background)
{
    // The distance is the sum of the channel differences. Smoothed glyph edges are mixtures, so
    // each pixel goes to the nearer colour: (0, 200, 220) is 90 from Aqua and 292 from Navy and
    // counts as text.
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // A null rectangle united with a pixel gives just that pixel, so no first-hit case is needed.
    // If no text is found the box stays empty, which callers test for.
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = At(image, x, y);
            if (distance(c, text) < distance(c, background)) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

TEST(PanelTest, BevelsAndBorderArePaintedFromTheOutsideIn)
{
    using Bevel = TPanel::Bevel;
    struct Pixel {
        int inset; ///< distance from the edge
        QColor topLeft;
        QColor bottomRight;
    };
    struct Case {
        const char* name;
        Bevel outer;
        Bevel inner;
        bool single;
        int frameWidth;
        std::vector<Pixel> rings;
    };
    // The rings run inwards, and the last ring of each case is background, just past the frame.
    // Raised is light at the top left and dark at the bottom right, lowered the reverse. The frame
    // width counts one pixel for the single border and one for each bevel in use, so "all three"
    // gives 3.
    const Case cases[] = {
        {"raised", Bevel::Raised, Bevel::None, false, 1, {{0, White, Gray}, {1, Navy, Navy}}},
        {"raised with lowered inner", Bevel::Raised, Bevel::Lowered, false, 2,
         {{0, White, Gray}, {1, Gray, White}, {2, Navy, Navy}}},
        {"single border", Bevel::Raised, Bevel::None, true, 2, {{0, Black, Black}, {1, White, Gray}, {2, Navy, Navy}}},
        {"all three", Bevel::Raised, Bevel::Lowered, true, 3,
         {{0, Black, Black}, {1, White, Gray}, {2, Gray, White}, {3, Navy, Navy}}},
        {"lowered outer only", Bevel::Lowered, Bevel::None, false, 1, {{0, Gray, White}, {1, Navy, Navy}}},
        {"flat", Bevel::None, Bevel::None, false, 0, {{0, Navy, Navy}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPanel panel;
        panel.resize(60, 24);
        panel.SetColor(Navy);
        panel.SetBevelOuter(c.outer);
        panel.SetBevelInner(c.inner);
        panel.SetSingleBorder(c.single);
        EXPECT_EQ(panel.FrameWidth(), c.frameWidth);
        // The frame is taken off both sides: a width of 3 leaves a client area of 54 x 18 at (3,
        // 3).
        EXPECT_EQ(panel.ClientRect(), QRect(c.frameWidth, c.frameWidth, 60 - 2 * c.frameWidth, 24 - 2 * c.frameWidth));
        const QImage image = Render(panel);
        ASSERT_EQ(image.size(), QSize(60, 24));
        for (const Pixel& ring : c.rings) {
            SCOPED_TRACE(ring.inset);
            const int near = ring.inset;
            // The last column is 59 and the last row 23, so an inset of 1 samples column 58 and
            // row 22. The other coordinate stays at the middle of the side, away from the corners
            // where the light and dark sides meet.
            const int farX = 59 - ring.inset;
            const int farY = 23 - ring.inset;
            EXPECT_EQ(At(image, near, 12), ring.topLeft);    // left side
            EXPECT_EQ(At(image, 30, near), ring.topLeft);    // top side
            EXPECT_EQ(At(image, farX, 12), ring.bottomRight); // right side
            EXPECT_EQ(At(image, 30, farY), ring.bottomRight); // bottom side
        }
    }
}

TEST(PanelTest, DefaultBackgroundIsTheButtonFace)
{
    TPanel panel;
    panel.resize(40, 20);
    // The active group is named explicitly, so the expected colour does not depend on whether a
    // window has focus.
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(panel.Color(), face);
    EXPECT_EQ(At(Render(panel), 20, 10), face);
    panel.SetColor(Navy);
    EXPECT_EQ(panel.Color(), Navy);
}

TEST(PanelTest, CaptionIsPlacedByItsAlignment)
{
    struct Case {
        const char* name;
        Qt::Alignment alignment;
        int expectedCentreX; ///< where the text's middle lies; -1: starts at the left edge
    };
    // The panel is 300 wide, hence the centre at 150. The last case gives no vertical flag and
    // must still come out vertically centred.
    const Case cases[] = {
        {"centred", Qt::AlignCenter, 150},
        {"left, vertically centred", Qt::AlignLeft | Qt::AlignVCenter, -1},
        {"left without a vertical flag", Qt::AlignLeft, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPanel panel;
        panel.resize(300, 46);
        panel.SetColor(Navy);
        panel.SetFontColor(Aqua);
        panel.SetBevelInner(TPanel::Bevel::Lowered);
        // The font size is fixed so that the limits on the text's size and place below hold for
        // it.
        panel.setFont(FontWithCharacterHeight(QStringLiteral("Arial"), 20));
        panel.SetCaptionAlignment(c.alignment);
        panel.SetCaption(QStringLiteral("Deg"));
        const QRect box = TextBox(Render(panel), panel.ClientRect(), Aqua, Navy);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(panel.ClientRect().contains(box));
        // The panel is 46 high, so its middle is at 23. The 3 pixels of slack allow for the shape
        // of the glyphs, whose box is not symmetrical about the line's centre.
        EXPECT_NEAR(box.center().y(), 23, 3);
        EXPECT_GT(box.width(), 20);
        if (c.expectedCentreX < 0) {
            // A glyph starts a little to the right of its origin, so the text may begin up to 3
            // pixels inside the frame.
            EXPECT_LE(box.left(), panel.FrameWidth() + 3);
        } else {
            EXPECT_NEAR(box.center().x(), c.expectedCentreX, 3);
        }
    }
}

TEST(PanelTest, EmptyCaptionPaintsOnlyBackground)
{
    TPanel panel;
    panel.resize(100, 30);
    panel.SetColor(Navy);
    panel.SetFontColor(Aqua);
    // A caption is set first, so that emptying it is what the test sees and not just a panel that
    // never had one.
    panel.SetCaption(QStringLiteral("12.Jan.2024"));
    panel.SetCaption(QString());
    EXPECT_TRUE(TextBox(Render(panel), panel.ClientRect(), Aqua, Navy).isEmpty());
}

TEST(PanelTest, AccessibleNameAndToolTipFollowCaptionAndHint)
{
    TPanel panel;
    // The leading blank must be kept, and the null string in the middle checks that an earlier
    // name is cleared and not left standing.
    for (const QString& caption : {QStringLiteral("Date"), QStringLiteral(" Deg"), QString(), QStringLiteral("0,000")}) {
        SCOPED_TRACE(caption.toStdString());
        panel.SetCaption(caption);
        EXPECT_EQ(panel.Caption(), caption);
        EXPECT_EQ(panel.accessibleName(), caption);
        // Asks the accessibility interface as a screen reader would, since the widget property
        // alone does not show what is reported to one.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&panel);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), caption);
    }
    panel.SetHint(QStringLiteral("Click to reset  Latitude"));
    EXPECT_EQ(panel.toolTip(), QStringLiteral("Click to reset  Latitude"));
    EXPECT_EQ(panel.Hint(), QStringLiteral("Click to reset  Latitude"));
}

TEST(PanelTest, ClickIsALeftButtonPressAndReleaseInside)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPoint release;
        int clicks;
    };
    // The panel is 100 x 30, so a release at x 150 is outside it, while (0, 0) lies on the bevel
    // and still belongs to the panel.
    const Case cases[] = {
        {"left inside", Qt::LeftButton, QPoint(50, 15), 1},
        {"left at the bevel", Qt::LeftButton, QPoint(0, 0), 1},
        {"released outside", Qt::LeftButton, QPoint(150, 15), 0},
        {"right button", Qt::RightButton, QPoint(50, 15), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(300, 100);
        auto* panel = new TPanel(&window);
        panel->setGeometry(0, 0, 100, 30);
        window.show();
        QSignalSpy spy(panel, &TPanel::clicked);
        QTest::mousePress(panel, c.button, Qt::NoModifier, QPoint(50, 15));
        // The release goes to the panel even for a point outside it, as with a real mouse, which
        // stays grabbed by the widget where the button went down. The panel has to check the
        // position itself.
        QTest::mouseRelease(panel, c.button, Qt::NoModifier, c.release);
        EXPECT_EQ(spy.count(), c.clicks);
    }
}

// Qt passes a mouse event on to the parent when the child ignores it. A content panel therefore
// has to keep its clicks, or the row below would report them as its own.
TEST(PanelTest, ClickOnAContentPanelIsNotARowClick)
{
    QWidget window;
    window.resize(300, 100);
    auto* row = new TPanel(&window);
    row->setGeometry(0, 0, 300, 46);
    auto* content = new TPanel(row);
    content->setGeometry(0, 0, 100, 46);
    window.show();
    QSignalSpy rowSpy(row, &TPanel::clicked);
    QSignalSpy contentSpy(content, &TPanel::clicked);
    QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    EXPECT_EQ(contentSpy.count(), 1);
    EXPECT_EQ(rowSpy.count(), 0);
    // x 200 is right of the content panel, which ends at 99, so this click meets the row directly.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    EXPECT_EQ(contentSpy.count(), 1);
    EXPECT_EQ(rowSpy.count(), 1);
}

} // namespace
