// A small writer of indented JSON text for the developers' tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of the current object.
    JsonWriter& Key(std::string_view name);
    // UTF-8 text, escaped as JSON needs.
    JsonWriter& String(std::string_view text);
    JsonWriter& String(std::u16string_view text);
    JsonWriter& Number(int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // The text so far, with a final line break once the outermost value is closed.
    const std::string& Text() const { return m_text; }

private:
    void BeforeValue();
    void NewLine();
    void AppendQuoted(std::string_view text);

    struct Level {
        bool isObject;
        bool empty;
    };
    std::string m_text;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};
