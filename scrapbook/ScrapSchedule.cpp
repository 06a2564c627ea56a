// Reading the schedule of scrapbook titles.
#include "scrapbook/ScrapSchedule.h"

#include "platform/FileApi.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Longest schedule read; a longer file is not one of the program's.
constexpr DWORD kMaxScheduleBytes = 1 << 20;
constexpr size_t kEntryLineLimits[8] = {49, 49, 49, 49, 99, 99, 499, 9};

// Lines of a text as a line-limited reader takes them: at most limit characters, through the
// line end when it comes within them.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    std::optional<std::string> Next(size_t limit)
    {
        if (m_position >= m_text.size())
            return std::nullopt;
        size_t end = m_position;
        while (end < m_text.size() && end - m_position < limit) {
            if (m_text[end++] == '\n')
                break;
        }
        std::string line(m_text.substr(m_position, end - m_position));
        m_position = end;
        return line;
    }

    std::optional<std::string> NextWhole() { return Next(m_text.size()); }

private:
    std::string_view m_text;
    size_t m_position = 0;
};

bool ParseNumber(const char*& p, long* value)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    char* end = nullptr;
    *value = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    p = end;
    return true;
}

bool IsDateToken(long value) { return value / 100 >= 1 && value / 100 <= 12 && value % 100 <= 32 && value >= 0; }

bool IsEmptyLine(const std::string& line) { return line.empty() || line == "\n"; }

bool IsShiftJisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// A title that the line limit cut inside a double-byte character loses that character's lead
// byte, which would otherwise spoil the character after it in the metadata.
std::string WithoutCutCharacter(std::string title)
{
    size_t i = 0;
    while (i < title.size())
        i += IsShiftJisLead(static_cast<unsigned char>(title[i])) ? 2 : 1;
    if (i > title.size())
        title.pop_back();
    return title;
}

} // namespace

std::string ScrapScheduleTitle(std::string_view text, int today)
{
    LineReader reader(text);
    std::optional<std::string> countLine = reader.NextWhole();
    long count = 0;
    const char* p = countLine ? countLine->c_str() : "";
    if (!countLine || !ParseNumber(p, &count))
        return {};
    for (long entry = 0; entry < count; ++entry) {
        std::optional<std::string> dateLine = reader.NextWhole();
        if (!dateLine)
            return {};
        long first = 0, last = 0;
        p = dateLine->c_str();
        if (!ParseNumber(p, &first) || !ParseNumber(p, &last) || !IsDateToken(first) || !IsDateToken(last))
            return {};
        std::string lines[8];
        bool readError = false;
        for (int i = 0; i < 8; ++i) {
            std::optional<std::string> line = reader.Next(kEntryLineLimits[i]);
            if (!line) {
                if (i == 0)
                    return {};
                readError = true;
                break;
            }
            lines[i] = std::move(*line);
        }
        if (first <= today && today <= last)
            return WithoutCutCharacter(std::move(lines[1]));
        if (readError || IsEmptyLine(lines[7]))
            return {};
    }
    return {};
}

std::string ScrapReadScheduleTitle(const std::string& path, int today)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    DWORD size = GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE && size <= kMaxScheduleBytes) {
        bytes.resize(size);
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), size, &read, nullptr))
            read = 0;
        bytes.resize(read);
    }
    CloseHandle(file);
    // Text mode: a CR before a line end is part of the line end.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return ScrapScheduleTitle(text, today);
}
