// Case folding of A-Z only, so that UTF-8 text (and every other byte) passes unchanged: the
// folding of the no-case comparisons, of file-name patterns and of names compared as the
// desktop's file systems compare them.
#pragma once

#include <string>

inline char FoldAsciiCase(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

inline std::string FoldAsciiCase(std::string text)
{
    for (char& ch : text)
        ch = FoldAsciiCase(ch);
    return text;
}
