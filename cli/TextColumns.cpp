/*
 * Collects rows of text cells and lays them out as an aligned table. Row only stores, since a
 * column's width is known once the last row is in; Text then measures all rows first and pads them
 * second.
 */
#include "cli/TextColumns.h"

#include <algorithm>

namespace {

// Display width: UTF-8 continuation bytes take no column.
std::size_t Width(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

void TextColumns::Row(std::vector<std::string> cells)
{
    rows_.push_back(std::move(cells));
}

std::string TextColumns::Text() const
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length; a longer one adds columns that start at width 0.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], Width(row[i]));
        }
    }
    std::string text;
    for (const auto& row : rows_) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string pad(widths[i] - Width(row[i]), ' ');
            if (i == 0) {
                line += row[i] + pad;
            } else {
                line += "  " + pad + row[i];
            }
        }
        // A short or empty last cell would otherwise leave blanks at the line's end.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        text += line + "\n";
    }
    return text;
}
