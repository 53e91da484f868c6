/*
 * Sets up the empty child form and scales its designed size to a screen.
 */
#include "shell/Unit4.h"

#include "common/Rounding.h"

TForm4* Form4 = nullptr;

namespace {
constexpr int DesignWidth = 870;
constexpr int DesignHeight = 640;
constexpr double DesignDpi = 143.0;
} // namespace

TForm4::TForm4(QWidget* parent, AppContext& context)
    : TForm(parent, context)
    , minimiseOnClose_(this)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Form4"));
}

QSize TForm4::DesignedSize(double logicalDpi)
{
    // At 96 dpi: 870 * 96 / 143 = 584.06 gives 584, and 640 * 96 / 143 = 429.65 gives 430.
    return {RoundHalfEven(DesignWidth * logicalDpi / DesignDpi),
            RoundHalfEven(DesignHeight * logicalDpi / DesignDpi)};
}
