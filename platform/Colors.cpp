/*
 * Recolours text by editing a copy of the widget's palette in three roles, since labels, entries
 * and buttons draw from different ones.
 */
#include "platform/Colors.h"

#include <QPalette>
#include <QWidget>

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}
