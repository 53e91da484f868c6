#include <QBuffer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "QStringPrinter.h"

#include "platform/Fonts.h"

namespace {

TEST(FontsTest, ArialIsAvailableAtTheCharacterHeightAsked)
{
    for (const int px : {14, 22, 30, 33}) {
        SCOPED_TRACE(px);
        const QFont font = FontWithCharacterHeight(QStringLiteral("Arial"), px);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans"));
        EXPECT_EQ(info.pixelSize(), px);
        EXPECT_FALSE(info.bold());
        EXPECT_FALSE(info.italic());
    }
}

// No other pixel size comes closer to the cell height asked.
TEST(FontsTest, CellHeightIsTheClosestTheFaceAllows)
{
    auto cell = [](int size) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(size);
        return QFontMetrics(font).height();
    };
    for (const int px : {6, 14, 17, 18, 22, 30, 33, 46}) {
        SCOPED_TRACE(px);
        const QFont font = FontWithCellHeight(QStringLiteral("Arial"), px);
        const int size = font.pixelSize();
        const int distance = std::abs(QFontMetrics(font).height() - px);
        EXPECT_LE(distance, 1);
        for (int other = 1; other <= 2 * px; ++other) {
            ASSERT_LE(distance, std::abs(cell(other) - px)) << "pixel size " << other << " is closer than " << size;
        }
    }
}

// The cell of face at size on device, measured the slow way: whole pixels on
// the screen, fractional device pixels elsewhere.
double CellOf(QFont face, int size, const QPaintDevice* device)
{
    face.setPixelSize(size);
    return device == nullptr ? QFontMetrics(face).height() : QFontMetricsF(face, device).height();
}

// Cells are whole pixels or 1/64 pixel steps: a difference under this is a tie.
constexpr double kTie = 1e-9;

// Against every size up to twice the target: none is nearer, and every
// smaller size is farther (a tie goes to the smaller size). The targets
// include the screen sizes the windows ask for, the table page's cells on a
// 1200 dpi page, and targets exactly midway between two neighbouring cells.
TEST(FontsTest, CellHeightSearchFindsTheNearestCellAndTheSmallerSizeOnATie)
{
    QBuffer pdfBytes;
    ASSERT_TRUE(pdfBytes.open(QIODevice::WriteOnly));
    QPdfWriter pdf(&pdfBytes);
    pdf.setResolution(1200);
    QImage image(10, 10, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000); // 254 dpi
    image.setDotsPerMeterY(10000);

    struct Case {
        const char* name;
        const char* face;
        const QPaintDevice* device;
    };
    const Case cases[] = {
        {"screen, Arial", "Arial", nullptr},
        {"screen, Courier", "Courier", nullptr},
        {"254 dpi image, Arial", "Arial", &image},
        {"1200 dpi PDF, Arial", "Arial", &pdf},
        {"1200 dpi PDF, Courier (several sizes share a cell)", "Courier", &pdf},
    };
    for (const Case& c : cases) {
        const QFont face(QString::fromLatin1(c.face));
        std::vector<double> targets = {2, 3, 7, 14, 17.5, 20, 42, 81, 198.4252, 226.7717, 307.0866, 367};
        for (const int size : {5, 6, 13, 14, 72, 178}) {
            targets.push_back((CellOf(face, size, c.device) + CellOf(face, size + 1, c.device)) / 2.0);
        }
        for (const double target : targets) {
            SCOPED_TRACE(testing::Message() << c.name << ", target " << target);
            const int found = PixelSizeForCellHeight(face, target, c.device);
            const double distance = std::abs(CellOf(face, found, c.device) - target);
            for (int size = 1; size <= 2 * target; ++size) {
                const double other = std::abs(CellOf(face, size, c.device) - target);
                ASSERT_GE(other, distance - kTie) << "size " << size << " is nearer than " << found;
                if (size < found) {
                    ASSERT_GT(other, distance + kTie) << "size " << size << " is as near as " << found;
                }
            }
        }
    }
}

TEST(FontsTest, CellHeightSearchOutsideTheUsualTargets)
{
    const QFont face(QStringLiteral("Arial"));
    struct Case {
        const char* name;
        double target;
        int expected;
    };
    const Case cases[] = {
        {"one pixel", 1.0, 1},
        {"under a pixel", 0.4, 1},
        {"zero", 0.0, 1},
        {"negative", -30.0, 1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1},
        {"absurdly large: the largest size searched", 1e12, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixelSizeForCellHeight(face, c.target), c.expected);
    }
}

TEST(FontsTest, DesignSizesScaleByTheScreenDensity)
{
    struct Case {
        int px;
        int dpi;
        int expected;
    };
    const Case cases[] = {
        {14, 120, 14}, {14, 96, 11}, {30, 96, 24}, {5, 108, 4} /* 4.5 to even */,
        {15, 108, 14} /* 13.5 to even */, {33, 144, 40}, {0, 96, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << " px at " << c.dpi << " dpi");
        EXPECT_EQ(ScaleFromDesign(c.px, c.dpi), c.expected);
    }
}

} // namespace
