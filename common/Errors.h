#pragma once

#include <stdexcept>
#include <string>

// The failures an event handler can meet. Each carries the message the user
// sees in the error box; the handler ends and the program goes on.
class QuelmarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number, a date or a time of day.
class ConversionError : public QuelmarError {
public:
    using QuelmarError::QuelmarError;
    static ConversionError InvalidFloat(const std::string& text)
    {
        return ConversionError("'" + text + "' is not a valid floating point value");
    }
    static ConversionError InvalidDate(const std::string& text)
    {
        return ConversionError("'" + text + "' is not a valid date");
    }
    static ConversionError InvalidTime(const std::string& text)
    {
        return ConversionError("'" + text + "' is not a valid time");
    }
};

// A data file that cannot be read, created or written, or that holds a
// number line of the wrong form.
class InOutError : public QuelmarError {
public:
    using QuelmarError::QuelmarError;
    static InOutError InvalidNumericInput(const std::string& token)
    {
        return InOutError("Invalid numeric input: '" + token + "'");
    }
};

// An arithmetic step without a value: a logarithm of zero or less, an overflow.
class FloatingPointError : public QuelmarError {
public:
    using QuelmarError::QuelmarError;
    static FloatingPointError DivisionByZero() { return FloatingPointError("Floating point division by zero"); }
    static FloatingPointError InvalidOperation() { return FloatingPointError("Invalid floating point operation"); }
    static FloatingPointError Overflow() { return FloatingPointError("Floating point overflow"); }
};

// A printer that cannot be prepared or a page that cannot be produced.
class PrinterError : public QuelmarError {
public:
    using QuelmarError::QuelmarError;
};
