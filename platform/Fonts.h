#pragma once

#include <QFont>
#include <QString>

// Fonts by pixel height, as the window designs give them.

// A font whose character height (em, without internal leading) is px.
QFont FontWithCharacterHeight(const QString& family, int px);

// A font whose cell height (ascent + descent, internal leading included) is
// as close to px as the face allows.
QFont FontWithCellHeight(const QString& family, int px);

// The window designs give positions, sizes and font heights for a screen of
// DesignDpi pixels per inch; on another screen they scale by the ratio of the
// densities, rounded half to even. logicalDpi is the screen's, e.g.
// QGuiApplication::primaryScreen()->logicalDotsPerInch().
inline constexpr int DesignDpi = 120;
int ScaleFromDesign(int px, int logicalDpi);
