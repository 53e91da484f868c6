#pragma once

#include <string>

#include "print/core/TableJob.h"

// The four entries of the print-table window as its masked fields give them:
// "dd.mm.yyyy", "hh:mm", "hh" and "mm" with '_' (or a blank) in every
// position the user left untyped. A number field reads the digits that were
// typed, so a one-digit entry "1_" or "_1" is 1; an entry without a digit, or
// a date or time that does not exist, raises ConversionError naming the field.
struct TableEntryTexts {
    std::string Date;     ///< "Starting Date", dd.mm.yyyy
    std::string Time;     ///< "Starting Time", hh:mm UTC; hours and minutes may carry
    std::string Duration; ///< "Duration - Hrs", whole hours
    std::string Step;     ///< "Time Step - Min", whole minutes, at least 1
};

// The job the entries ask for (the stations are left at 0 for the caller).
TableJobRequest ReadTableEntries(const TableEntryTexts& entries);
