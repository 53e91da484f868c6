#pragma once

#include <QString>
#include <ostream>

// Lets GoogleTest show a QString as its text when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
