#include "platform/Fonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "common/Rounding.h"

namespace {

QFont PlainFont(const QString& family, int px)
{
    QFont font(family);
    font.setPixelSize(px > 0 ? px : 1);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace

QFont FontWithCharacterHeight(const QString& family, int px)
{
    // Qt's pixel size is the em height, which is what a character height
    // (the cell without its internal leading) means.
    return PlainFont(family, px);
}

int PixelSizeForCellHeight(const QFont& face, double target, const QPaintDevice* device)
{
    if (!(target > 1.0)) {
        return 1;
    }
    QFont font(face);
    // Each device measured as text is laid out on it: widgets in whole
    // screen pixels, the printer canvas by fractional device metrics.
    auto cellOf = [&](int size) -> double {
        font.setPixelSize(size);
        return device == nullptr ? QFontMetrics(font).height() : QFontMetricsF(font, device).height();
    };
    // The cell never shrinks as the size grows; it is about 1.15 times the
    // size for the usual faces, so sizes up to twice the target leave room
    // for tall ones. The cap keeps absurd targets inside the sizes whose
    // metrics Qt can give (they overflow at about twice it).
    constexpr double usualCellPerSize = 1.15;
    constexpr int largestSize = 1 << 14;
    const int limit = static_cast<int>(std::min(std::ceil(2.0 * target), static_cast<double>(largestSize)));

    // The smallest size in 1..limit whose cell is at least height (limit + 1
    // when none is): steps of doubling length outward from guess bracket it,
    // then halving narrows the bracket, so few sizes far from the answer are
    // ever measured.
    auto firstReaching = [&](double height, int guess) {
        guess = std::clamp(guess, 1, limit);
        int lo; // every size below lo falls short
        int hi; // hi reaches the height, or is limit + 1
        if (cellOf(guess) >= height) {
            hi = guess;
            int step = 1;
            while (hi - step >= 1 && cellOf(hi - step) >= height) {
                hi -= step;
                step *= 2;
            }
            lo = std::max(1, hi - step + 1);
        } else {
            lo = guess + 1;
            int step = 1;
            hi = lo;
            while (hi <= limit && cellOf(hi) < height) {
                lo = hi + 1;
                step *= 2;
                hi = lo + step - 1;
            }
            hi = std::min(hi, limit + 1);
        }
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (cellOf(mid) >= height) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };

    const int above = firstReaching(target, static_cast<int>(std::lround(target / usualCellPerSize)));
    if (above == 1) {
        return 1;
    }
    const int below = above - 1;
    const double belowCell = cellOf(below);
    if (above <= limit && cellOf(above) - target < target - belowCell) {
        return above;
    }
    // The nearer cell is the one just short of the target (or as near as the
    // one above it): the smallest size that has it.
    return firstReaching(belowCell, below);
}

QFont FontWithCellHeight(const QString& family, int px)
{
    return PlainFont(family, PixelSizeForCellHeight(PlainFont(family, 1), px));
}

int ScaleFromDesign(int px, int logicalDpi)
{
    return RoundHalfEven(static_cast<double>(px) * logicalDpi / DesignDpi);
}
