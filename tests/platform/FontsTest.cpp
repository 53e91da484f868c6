#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>
#include <gtest/gtest.h>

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
