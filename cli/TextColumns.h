#pragma once

#include <string>
#include <vector>

// Rows of cells for people: each column as wide as its widest cell, the
// first column left-aligned, the others right-aligned, two blanks between.
class TextColumns {
public:
    void Row(std::vector<std::string> cells);
    std::string Text() const;

private:
    std::vector<std::vector<std::string>> rows_;
};
