#include "platform/Fonts.h"

#include <QFontMetrics>
#include <cstdlib>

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

QFont FontWithCellHeight(const QString& family, int px)
{
    if (px <= 1) {
        return PlainFont(family, 1);
    }
    // The cell grows monotonically with the em size, about 1.15 times it for
    // the usual faces; searching up to twice px leaves room for tall ones.
    int bestSize = 1;
    int bestDistance = -1;
    for (int size = 1; size <= 2 * px; ++size) {
        const int height = QFontMetrics(PlainFont(family, size)).height();
        const int distance = std::abs(height - px);
        // On a tie the smaller face wins, so the text stays inside its cell.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            bestSize = size;
        }
        if (height > px) {
            break;
        }
    }
    return PlainFont(family, bestSize);
}

int ScaleFromDesign(int px, int logicalDpi)
{
    return RoundHalfEven(static_cast<double>(px) * logicalDpi / DesignDpi);
}
