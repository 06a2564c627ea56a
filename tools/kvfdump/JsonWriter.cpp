/*
 * Builds indented JSON text in one string as calls arrive, with no tree behind it. Begin calls
 * push a level and End calls pop it; the level's empty flag decides on commas and line breaks.
 * Keys and values pass through BeforeValue, which writes the separator they need. Calls must nest
 * properly, since an End call reads the top level without checking that there is one.
 */
#include "tools/kvfdump/JsonWriter.h"

#include "platform/TextConv.h"

#include <cstdio>

// Indents by two spaces for each open level, so End calls pop their level first and the closing
// bracket lines up with the line that opened it.
void JsonWriter::NewLine()
{
    m_text += '\n';
    m_text.append(m_levels.size() * 2, ' ');
}

void JsonWriter::BeforeValue()
{
    // The key has already placed the comma and line break for its member, so the value follows on
    // the same line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty())
        return;
    Level& level = m_levels.back();
    if (!level.empty)
        m_text += ',';
    level.empty = false;
    NewLine();
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    m_text += '{';
    m_levels.push_back({true, true});
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    if (!empty)
        NewLine();
    m_text += '}';
    if (m_levels.empty())
        m_text += '\n';
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    m_text += '[';
    m_levels.push_back({false, true});
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    if (!empty)
        NewLine();
    m_text += ']';
    if (m_levels.empty())
        m_text += '\n';
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    // Must run before m_afterKey is set, or the key would take itself for a value and lose its
    // separator.
    BeforeValue();
    AppendQuoted(name);
    m_text += ": ";
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    AppendQuoted(text);
    return *this;
}

void JsonWriter::AppendQuoted(std::string_view text)
{
    m_text += '"';
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            m_text += "\\\"";
            break;
        case '\\':
            m_text += "\\\\";
            break;
        case '\n':
            m_text += "\\n";
            break;
        case '\r':
            m_text += "\\r";
            break;
        case '\t':
            m_text += "\\t";
            break;
        default:
            // The unsigned copy keeps UTF-8 bytes from 0x80 up out of this range, so they pass
            // through unchanged.
            if (u < 0x20 || u == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                m_text += escaped;
            } else {
                m_text += c;
            }
        }
    }
    m_text += '"';
}

JsonWriter& JsonWriter::String(std::u16string_view text) { return String(Utf16ToUtf8(text)); }

JsonWriter& JsonWriter::Number(int64_t value)
{
    BeforeValue();
    m_text += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_text += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    m_text += "null";
    return *this;
}
