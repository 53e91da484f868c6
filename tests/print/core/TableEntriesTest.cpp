// The print-table entries as their masked fields give them: one-digit
// entries, carries left to the job, and messages that name the field.
#include <gtest/gtest.h>

#include <string>

#include "common/Calendar.h"
#include "common/Errors.h"
#include "print/core/TableEntries.h"

namespace {

// Each case sends four field texts through ReadTableEntries and compares the request's fields with
// numbers written out by hand. An underscore or a blank stands for a position left untyped, so
// "1_", "_1" and "1 " must all read as 1 and not as 10.
TEST(TableEntries, ReadWhatWasTyped)
{
    struct Case {
        const char* Name;
        TableEntryTexts Texts;
        CivilDate Date;
        double Hours, Minutes, Duration, Step;
    };
    // Figures past the clock's range stay as typed: "49:75" is expected as 49 hours and 75
    // minutes, because CarryTableClock, not the reading, turns them into days, hours and minutes.
    // A duration of "00" is a valid entry.
    const Case cases[] = {
        {"all positions typed", {"15.03.2024", "12:30", "24", "05"}, {2024, 3, 15}, 12, 30, 24, 5},
        {"one digit then an untyped position", {"15.03.2024", "12:00", "1_", "5_"}, {2024, 3, 15}, 12, 0, 1, 5},
        {"an untyped position then one digit", {"15.03.2024", "_7:_3", "_1", "_5"}, {2024, 3, 15}, 7, 3, 1, 5},
        {"blanks stand for untyped positions", {" 5. 3.2024", "1 :3 ", "1 ", " 5"}, {2024, 3, 5}, 1, 3, 1, 5},
        {"day and month of one digit", {"5_.3_.2024", "00:00", "00", "10"}, {2024, 3, 5}, 0, 0, 0, 10},
        {"hours and minutes past their range carry in the job", {"15.03.2024", "49:75", "99", "99"},
         {2024, 3, 15}, 49, 75, 99, 99},
        {"the last date", {"31.12.9999", "23:59", "00", "01"}, {9999, 12, 31}, 23, 59, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TableJobRequest request = ReadTableEntries(c.Texts);
        // The request holds a day number, not a civil date, so the expected date is converted
        // first; on this scale 1 January 2000 is 36526.
        EXPECT_NEAR(request.StartDate, DayNumberFromCivil(c.Date.Year, c.Date.Month, c.Date.Day), 1e-9);
        EXPECT_NEAR(request.StartHours, c.Hours, 1e-12);
        EXPECT_NEAR(request.StartMinutes, c.Minutes, 1e-12);
        EXPECT_NEAR(request.DurationHours, c.Duration, 1e-12);
        EXPECT_NEAR(request.StepMinutes, c.Step, 1e-12);
    }
}

// Each case spoils one field and leaves the other three valid, so the message can only come from
// the field under test.
TEST(TableEntries, MessagesNameTheFieldAndTheText)
{
    struct Case {
        const char* Name;
        TableEntryTexts Texts;
        const char* Message;
    };
    // The quoted text keeps its underscores, so the user sees the field as it stands. A step of
    // "00" does read as a number and therefore gets its own message about the minimum, without a
    // quoted text.
    const Case cases[] = {
        {"blank date", {"__.__.____", "12:00", "01", "10"},
         "Starting Date: '__.__.____' is not a valid date; enter dd.mm.yyyy."},
        {"impossible date", {"31.02.2024", "12:00", "01", "10"},
         "Starting Date: '31.02.2024' is not a valid date; enter dd.mm.yyyy."},
        {"year of three digits", {"15.03.202_", "12:00", "01", "10"},
         "Starting Date: '15.03.202_' is not a valid date; enter dd.mm.yyyy."},
        {"blank day", {"__.03.2024", "12:00", "01", "10"},
         "Starting Date: '__.03.2024' is not a valid date; enter dd.mm.yyyy."},
        {"no separators", {"15032024", "12:00", "01", "10"},
         "Starting Date: '15032024' is not a valid date; enter dd.mm.yyyy."},
        {"blank hours", {"15.03.2024", "__:00", "01", "10"},
         "Starting Time: '__:00' is not a valid time; enter hh:mm."},
        {"blank minutes", {"15.03.2024", "12:__", "01", "10"},
         "Starting Time: '12:__' is not a valid time; enter hh:mm."},
        {"time without a colon", {"15.03.2024", "1200", "01", "10"},
         "Starting Time: '1200' is not a valid time; enter hh:mm."},
        {"signed hours", {"15.03.2024", "-1:00", "01", "10"},
         "Starting Time: '-1:00' is not a valid time; enter hh:mm."},
        {"blank duration", {"15.03.2024", "12:00", "__", "10"},
         "Duration - Hrs: '__' is not a valid number of hours; enter a whole number."},
        {"duration with a letter", {"15.03.2024", "12:00", "1x", "10"},
         "Duration - Hrs: '1x' is not a valid number of hours; enter a whole number."},
        {"blank step", {"15.03.2024", "12:00", "01", "__"},
         "Time Step - Min: '__' is not a valid number of minutes; enter a whole number."},
        {"step of 0", {"15.03.2024", "12:00", "01", "00"},
         "Time Step - Min: the time step must be at least 1 minute."},
        {"a number too long to be a count", {"15.03.2024", "12:00", "1234567890", "10"},
         "Duration - Hrs: '1234567890' is not a valid number of hours; enter a whole number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            // The result is dropped because the call has to throw. If it returns, the bad text was
            // accepted; ADD_FAILURE records that and the loop still runs the remaining cases.
            ReadTableEntries(c.Texts);
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& error) {
            // Wrapped in std::string so that the texts are compared; two char pointers would be
            // compared by address. An exception of another type is not caught here and fails the
            // test.
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

} // namespace
