// The guard around every event handler: a failure ends the handler and its
// message reaches the installed reporter; nothing escapes.
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include <stdexcept>
#include <utility>

#include "ScopedAppState.h"
#include "common/Errors.h"
#include "platform/AppContext.h"
#include "platform/ErrorBox.h"

namespace {

class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reporter collects messages in the fixture, so a test can check their text as well as
        // their number, and no box opens.
        saved_.Context().errorReporter = [this](const QString& message) { reported_.append(message); };
    }

    ScopedAppState saved_;
    QStringList reported_;
};

TEST_F(ErrorBoxTest, FailureEndsTheHandlerAndIsReported)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* message;
    };
    // The standard exception is reported with its own text. The thrown int carries none, so a
    // fixed message stands in for it.
    const Case cases[] = {
        {"conversion", [] { throw ConversionError::InvalidFloat("abc"); }, "'abc' is not a valid floating point value"},
        {"date", [] { throw ConversionError::InvalidDate("31.02.2024"); }, "'31.02.2024' is not a valid date"},
        {"in/out", [] { throw InOutError("Cannot create file EMEData.Dat: Permission denied"); },
         "Cannot create file EMEData.Dat: Permission denied"},
        {"floating point", [] { throw FloatingPointError::DivisionByZero(); }, "Floating point division by zero"},
        {"printer", [] { throw PrinterError("No printer"); }, "No printer"},
        {"other standard", [] { throw std::out_of_range("index 7"); }, "index 7"},
        {"anything else", [] { throw 42; }, "Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported_.clear();
        // The two flags tell a handler that was cut off at the throw from one that never ran,
        // which would leave both false.
        bool before = false;
        bool after = false;
        RunGuarded([&] {
            before = true;
            c.fail();
            after = true;
        });
        EXPECT_TRUE(before);
        EXPECT_FALSE(after);
        // Comparing the whole list also catches a failure that is reported twice.
        EXPECT_EQ(reported_, QStringList{QString::fromUtf8(c.message)});
    }
}

TEST_F(ErrorBoxTest, HandlerThatSucceedsReportsNothing)
{
    // A counter and not a flag, so that a handler run twice is noticed.
    int runs = 0;
    RunGuarded([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(reported_.isEmpty());
}

TEST_F(ErrorBoxTest, MessageKeepsNonAsciiText)
{
    // The degree sign takes two bytes in UTF-8. Converting the message byte by byte would show two
    // characters in its place.
    RunGuarded([] { throw ConversionError::InvalidFloat("12\u00b0"); });
    EXPECT_EQ(reported_, QStringList{QStringLiteral("'12\u00b0' is not a valid floating point value")});
}

TEST_F(ErrorBoxTest, TheContextsReporterAtTheTimeIsUsed)
{
    QStringList inner;
    // The exchange installs the new reporter and hands back the fixture's in one step, so it can
    // be reinstalled below.
    ErrorReporter outer =
        std::exchange(saved_.Context().errorReporter, [&](const QString& message) { inner.append(message); });
    ReportError(QStringLiteral("first"));
    // The inner reporter refers to a local list, so it must be out of the context before this test
    // returns; the fixture lives longer.
    saved_.Context().errorReporter = outer;
    ReportError(QStringLiteral("second"));
    EXPECT_EQ(inner, QStringList{QStringLiteral("first")});
    EXPECT_EQ(reported_, QStringList{QStringLiteral("second")});
}

} // namespace
