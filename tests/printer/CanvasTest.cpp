// The painter canvas drawn on an image at 254 dpi, where one 0.1 mm unit is
// exactly one pixel, so every mapped place can be read off the pixels.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <gtest/gtest.h>
#include <memory>

#include "platform/printer/PainterCanvas.h"

namespace {

constexpr int kDotsPerMeterAt254Dpi = 10000;

bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The bounding box of the dark pixels inside area.
QRect Ink(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Dark(image, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

int DarkCount(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Dark(image, x, y) ? 1 : 0;
    return count;
}

class CanvasOnImage : public ::testing::Test {
protected:
    void SetUp() override { Start(kDotsPerMeterAt254Dpi, Qt::white); }

    void Start(int dotsPerMeter, const QColor& background, QSize size = QSize(800, 800))
    {
        canvas.reset();
        if (painter.isActive())
            painter.end();
        image = QImage(size, QImage::Format_RGB32);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(background);
        ASSERT_TRUE(painter.begin(&image));
        canvas = std::make_unique<TPainterCanvas>(painter);
    }

    // Ends painting so the pixels can be read.
    const QImage& Finish()
    {
        canvas.reset();
        painter.end();
        return image;
    }

    void TearDown() override
    {
        canvas.reset();
        if (painter.isActive())
            painter.end();
    }

    QImage image;
    QPainter painter;
    std::unique_ptr<TPainterCanvas> canvas;
};

TEST_F(CanvasOnImage, MetricMappingPutsLinesAtTheirPlaceInTenthsOfMillimetres)
{
    canvas->SetMetricMapping();
    canvas->SetPenWidth(2);
    canvas->MoveTo(100, -300);
    canvas->LineTo(700, -300);   // across, 30 mm below the top
    canvas->MoveTo(250, -100);
    canvas->LineTo(250, -700);   // down, 25 mm from the left
    const QImage& img = Finish();

    struct Probe {
        const char* name;
        int x, y;
        bool dark;
    };
    const Probe probes[] = {
        {"on the horizontal rule", 400, 300, true},
        {"one mm above the horizontal rule", 400, 290, false},
        {"one mm below the horizontal rule", 400, 310, false},
        {"left of where the rule starts", 90, 300, false},
        {"on the vertical rule", 250, 500, true},
        {"one mm left of the vertical rule", 240, 500, false},
        {"above where the vertical rule starts", 250, 90, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Dark(img, p.x, p.y), p.dark) << "pixel " << p.x << "," << p.y;
    }
}

TEST_F(CanvasOnImage, PenWidthIsInLogicalUnits)
{
    struct Case {
        const char* name;
        int width;
        int dotsPerMeter;  // device resolution
        double expectedPixels;
    };
    const Case cases[] = {
        {"thin rule at 254 dpi", 2, kDotsPerMeterAt254Dpi, 2.0},
        {"thick rule at 254 dpi", 5, kDotsPerMeterAt254Dpi, 5.0},
        {"thick rule at 508 dpi", 5, 2 * kDotsPerMeterAt254Dpi, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.dotsPerMeter, Qt::white);
        canvas->SetMetricMapping();
        canvas->SetPenWidth(c.width);
        canvas->MoveTo(50, -100);
        canvas->LineTo(300, -100);
        const QImage& img = Finish();
        const double scale = c.dotsPerMeter / double(kDotsPerMeterAt254Dpi);
        const int column = static_cast<int>(150 * scale);
        const QRect ink = Ink(img, QRect(column, 0, 1, static_cast<int>(200 * scale)));
        EXPECT_NEAR(ink.height(), c.expectedPixels, 1.0);
        EXPECT_NEAR(ink.center().y(), 100 * scale, 1.5);
    }
}

TEST_F(CanvasOnImage, TextIsUprightWithItsCellCornerAtThePoint)
{
    canvas->SetMetricMapping();
    canvas->SetFontHeight(300);
    canvas->SetBrushClear(true);
    canvas->TextOut(200, -150, QStringLiteral("L"));
    const int width = canvas->TextWidth(QStringLiteral("L"));
    const QImage& img = Finish();

    const QRect ink = Ink(img, img.rect());
    ASSERT_FALSE(ink.isEmpty());
    // Inside the cell that hangs right and down from the point.
    EXPECT_GE(ink.left(), 200);
    EXPECT_LE(ink.right(), 200 + width);
    EXPECT_GE(ink.top(), 150);
    EXPECT_LE(ink.bottom(), 150 + 300);
    // The glyph fills most of the cell's height (a cap letter of a 30 mm cell).
    EXPECT_GT(ink.height(), 150);
    // Upright, not mirrored: the foot of the L is at the bottom and its stem
    // at the left.
    const QRect topBand(ink.left(), ink.top(), ink.width(), ink.height() / 5);
    const QRect bottomBand(ink.left(), ink.bottom() - ink.height() / 5 + 1, ink.width(), ink.height() / 5);
    EXPECT_GT(DarkCount(img, bottomBand), 2 * DarkCount(img, topBand));
    const QRect leftBand(ink.left(), ink.top(), ink.width() / 3, ink.height());
    const QRect rightBand(ink.right() - ink.width() / 3 + 1, ink.top(), ink.width() / 3, ink.height());
    EXPECT_GT(DarkCount(img, leftBand), 2 * DarkCount(img, rightBand));
}

TEST_F(CanvasOnImage, FontHeightIsTheCellHeightAndTextWidthIsInLogicalUnits)
{
    // The same text at the same cell height measures the same in 0.1 mm on
    // devices of different resolution, and twice the cell gives twice the
    // width.
    canvas->SetMetricMapping();
    canvas->SetFontHeight(42);
    const int at254 = canvas->TextWidth(QStringLiteral("Spacing 123.45"));
    canvas->SetFontHeight(84);
    const int doubled = canvas->TextWidth(QStringLiteral("Spacing 123.45"));

    Start(4 * kDotsPerMeterAt254Dpi, Qt::white);
    canvas->SetMetricMapping();
    canvas->SetFontHeight(42);
    const int at1016 = canvas->TextWidth(QStringLiteral("Spacing 123.45"));

    ASSERT_GT(at254, 0);
    EXPECT_NEAR(at1016, at254, 0.05 * at254);
    EXPECT_NEAR(doubled, 2.0 * at254, 0.08 * at254);
    // A cell of 4.2 mm holds characters about 2 mm wide: 14 of them take
    // between 15 and 40 mm.
    EXPECT_GT(at254, 150);
    EXPECT_LT(at254, 400);
}

TEST_F(CanvasOnImage, DefaultBrushWhitensTextCellsAndRectanglesClearBrushDoesNot)
{
    struct Case {
        const char* name;
        bool clear;
        bool insideDark;  // a background pixel inside the shape or text cell
    };
    const Case cases[] = {
        {"solid white brush", false, false},
        {"clear brush", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kDotsPerMeterAt254Dpi, Qt::black);
        canvas->SetMetricMapping();
        canvas->SetBrushClear(c.clear);
        canvas->SetPenWidth(2);
        canvas->Rectangle(100, -100, 400, -300);
        canvas->SetFontHeight(60);
        canvas->TextOut(100, -500, QStringLiteral("...."));
        const QImage& img = Finish();
        EXPECT_EQ(Dark(img, 250, 200), c.insideDark) << "inside the rectangle";
        // Just under the cell's top edge, above any dot of the text.
        EXPECT_EQ(Dark(img, 110, 503), c.insideDark) << "inside the text cell";
        EXPECT_TRUE(Dark(img, 600, 200)) << "outside every shape the background stays";
    }
}

TEST_F(CanvasOnImage, WithoutMetricMappingCoordinatesAreDevicePixelsGrowingDown)
{
    canvas->SetPenWidth(1);
    canvas->MoveTo(40, 10);
    canvas->LineTo(40, 120);
    const QImage& img = Finish();
    EXPECT_TRUE(Dark(img, 40, 60));
    EXPECT_FALSE(Dark(img, 40, 130));
    EXPECT_FALSE(Dark(img, 50, 60));
}

TEST_F(CanvasOnImage, ReportsTheDeviceResolution)
{
    Start(2 * kDotsPerMeterAt254Dpi, Qt::white);
    EXPECT_NEAR(canvas->PixelsPerInchX(), 508, 1);
    EXPECT_NEAR(canvas->PixelsPerInchY(), 508, 1);
}

} // namespace
