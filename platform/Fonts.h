#pragma once

#include <QFont>
#include <QString>

// Fonts by pixel height, as the window designs give them.

// A font whose character height (em, without internal leading) is px.
QFont FontWithCharacterHeight(const QString& family, int px);

// A font whose cell height (ascent + descent, internal leading included) is
// as close to px as the face allows.
QFont FontWithCellHeight(const QString& family, int px);
