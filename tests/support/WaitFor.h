#pragma once

// Waiting in window tests for something the event loop brings about. Qt's
// QTRY_ macros report a time-out through QTest's own result, which GoogleTest
// never sees, so a wait that ran out passed silently; these fail the test.

#include <QTest>
#include <gtest/gtest.h>

// Returns from the test with a failure unless `condition` holds within `ms`.
#define ASSERT_WITHIN(ms, condition)                                                  \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return static_cast<bool>(condition); }, ms)) \
        << "still false after " << (ms) << " ms: " #condition

// Returns from the test with a failure, showing both values, unless
// `actual == expected` within `ms`.
#define ASSERT_EQ_WITHIN(ms, actual, expected)                              \
    do {                                                                    \
        (void)QTest::qWaitFor([&]() { return (actual) == (expected); }, ms); \
        ASSERT_EQ(actual, expected) << "after waiting " << (ms) << " ms";   \
    } while (false)
