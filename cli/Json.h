#pragma once

#include <string>
#include <string_view>
#include <vector>

// A small JSON writer into a string: keys in the order written, numbers as
// the shortest text that reads back to the same double, strings escaped.
// The caller nests Begin/End correctly; commas and colons are its business.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& Number(double value); ///< NaN and infinities as null
    JsonWriter& String(std::string_view value);

    // Key and value together.
    JsonWriter& Field(std::string_view key, double value) { return Key(key).Number(value); }
    JsonWriter& Field(std::string_view key, std::string_view value) { return Key(key).String(value); }

private:
    void BeforeValue();

    std::string& out_;
    std::vector<bool> first_; ///< per open container: no element written yet
    bool afterKey_ = false;
};

// text as a JSON string literal with its quotes.
void AppendJsonString(std::string& out, std::string_view text);
