#pragma once

#include <QColor>

class QWidget;

// The classic named colours the window designs use, by their usual names.
namespace ClassicColor {
inline const QColor Black(0, 0, 0);
inline const QColor Maroon(128, 0, 0);
inline const QColor Green(0, 128, 0);
inline const QColor Navy(0, 0, 128);
inline const QColor Purple(128, 0, 128);
inline const QColor Gray(128, 128, 128);
inline const QColor Silver(192, 192, 192);
inline const QColor Red(255, 0, 0);
inline const QColor Lime(0, 255, 0);
inline const QColor Yellow(255, 255, 0);
inline const QColor Blue(0, 0, 255);
inline const QColor Aqua(0, 255, 255);
inline const QColor White(255, 255, 255);
} // namespace ClassicColor

// The colour of an enabled control's text (labels, entries and buttons
// alike); a disabled one keeps the style's grey, so that a button that cannot
// be pressed looks it.
void SetTextColor(QWidget* widget, const QColor& color);
