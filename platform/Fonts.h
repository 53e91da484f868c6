#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

// Fonts by pixel height, as the window designs give them.

// A font whose character height (em, without internal leading) is px.
QFont FontWithCharacterHeight(const QString& family, int px);

// The pixel size at which face's cell height (ascent + descent, internal
// leading included) comes nearest to target device pixels; on a tie the
// smaller size wins, so the text stays inside its cell. A null device is the
// screen, where the cell is measured in whole pixels as widgets lay text out;
// on any other device (printer, PDF writer, image) it is measured in
// fractional device pixels at the device's resolution. Only the face's family
// and style are used; its size is ignored. A target of 1 or less gives 1.
int PixelSizeForCellHeight(const QFont& face, double target, const QPaintDevice* device = nullptr);

// A plain font (not bold, italic, underlined or struck out) whose screen cell
// height is as close to px as the face allows.
QFont FontWithCellHeight(const QString& family, int px);

// The window designs give positions, sizes and font heights for a screen of
// DesignDpi pixels per inch; on another screen they scale by the ratio of the
// densities, rounded half to even. logicalDpi is the screen's, e.g.
// QGuiApplication::primaryScreen()->logicalDotsPerInch().
inline constexpr int DesignDpi = 120;
int ScaleFromDesign(int px, int logicalDpi);
