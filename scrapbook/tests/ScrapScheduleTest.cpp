#include "scrapbook/ScrapSchedule.h"

#include <gtest/gtest.h>

namespace {

// One entry: its dates line and eight lines, the second the title, the eighth given.
std::string Entry(const std::string& dates, const std::string& title, const std::string& eighth)
{
    return dates + "\n" + "a\n" + title + "\n" + "c\nd\ne\nf\ng\n" + eighth + "\n";
}

TEST(ScrapSchedule, TitleOfTheFirstEntryThatCoversToday)
{
    const std::string longLine(60, 'x');
    // Thirty double-byte characters (Shift_JIS 0x82A0): the limit of 49 bytes falls inside the
    // 25th, which is left out whole; one byte earlier it falls between two characters.
    std::string wide;
    for (int i = 0; i < 30; ++i)
        wide += "\x82\xA0";
    const struct {
        const char* name;
        std::string text;
        int today;
        std::string title;
    } cases[] = {
        {"covering entry", "1\n" + Entry("1225 1231", "Xmas", "1"), 1225, "Xmas\n"},
        {"last day included", "1\n" + Entry("1225 1231", "Xmas", "1"), 1231, "Xmas\n"},
        {"second entry reached", "2\n" + Entry("0101 0107", "New", "1") + Entry("1225 1231", "Xmas", "1"), 1225,
         "Xmas\n"},
        {"empty eighth line stops", "2\n" + Entry("0101 0107", "New", "") + Entry("1225 1231", "Xmas", "1"), 1225, ""},
        {"bad month token stops", "2\n" + Entry("1340 1341", "Bad", "1") + Entry("1225 1231", "Xmas", "1"), 1225, ""},
        {"day over 32 stops", "1\n" + Entry("1233 1231", "Bad", "1"), 1225, ""},
        {"no count", "x\n" + Entry("1225 1231", "Xmas", "1"), 1225, ""},
        {"no wrap across the year end", "1\n" + Entry("1225 0105", "Wrap", "1"), 101, ""},
        {"missing first line of the eight", "1\n1225 1231\n", 1225, ""},
        {"count ends reading", "1\n" + Entry("0101 0107", "New", "1") + Entry("1225 1231", "Xmas", "1"), 1225, ""},
        // A 60-character title is read as 49 characters; its rest is the third line.
        {"long line split", "1\n" + Entry("1225 1231", longLine, "1"), 1225, std::string(49, 'x')},
        {"cut inside a double-byte character", "1\n" + Entry("1225 1231", wide, "1"), 1225, wide.substr(0, 48)},
        {"cut between double-byte characters", "1\n" + Entry("1225 1231", "x" + wide, "1"), 1225,
         "x" + wide.substr(0, 48)},
        {"title without its line end at the file's end", "1\n1225 1231\na\nLast", 1225, "Last"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrapScheduleTitle(c.text, c.today), c.title);
    }
}

} // namespace
