// kvfrender: lays a book out pair by pair as the reader shows it and writes each pair as a PNG,
// printing a JSON account of the screens.
#include "tools/kvfdump/JsonWriter.h"
#include "tools/kvfrender/BookRender.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns 2 as the exit status, which sets a bad command line apart from a failed rendering, which
// gives 1.
int Usage()
{
    std::fprintf(stderr, "usage: kvfrender [--out DIR] [--pane WxH] [--zoom PERCENT] [--pairs FIRST[-LAST]]\n"
                         "                 [--location PAGE[,FIRST[,SECOND[,THIRD]]]] [--text] BOOKFILE\n");
    return 2;
}

// Accepts only a text that is a number to its last character and lies within low and high, both
// included. A number too large for long is clamped by strtol to its limit and so fails the range
// check.
bool ParseInt(const char* text, int low, int high, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    SBookRenderOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that lacks its value matches none of the branches that need one and ends in
        // the usage message, through the test for a leading dash.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--out") == 0 && hasValue) {
            options.outDir = argv[++i];
        } else if (std::strcmp(arg, "--pane") == 0 && hasValue) {
            std::string size = argv[++i];
            const size_t x = size.find('x');
            if (x == std::string::npos || !ParseInt(size.substr(0, x).c_str(), 1, 8192, &options.paneWidth) ||
                !ParseInt(size.substr(x + 1).c_str(), 1, 8192, &options.paneHeight))
                return Usage();
        } else if (std::strcmp(arg, "--zoom") == 0 && hasValue) {
            if (!ParseInt(argv[++i], 100, 200, &options.percentage))
                return Usage();
        } else if (std::strcmp(arg, "--pairs") == 0 && hasValue) {
            std::string range = argv[++i];
            const size_t dash = range.find('-');
            // Without a dash, find gives npos and substr takes the whole text, so "5" means pair 5
            // alone. "2-3" sets both ends, "2-" fails on its empty second half, and "3-2" fails
            // because the first pair is the lower limit for the last.
            if (!ParseInt(range.substr(0, dash).c_str(), 0, 1 << 30, &options.firstPair))
                return Usage();
            options.lastPair = options.firstPair;
            if (dash != std::string::npos &&
                !ParseInt(range.substr(dash + 1).c_str(), options.firstPair, 1 << 30, &options.lastPair))
                return Usage();
        } else if (std::strcmp(arg, "--location") == 0 && hasValue) {
            if (!ParseStoredLocation(argv[++i], &options.start))
                return Usage();
        } else if (std::strcmp(arg, "--text") == 0) {
            options.text = true;
        } else if (arg[0] == '-' || !options.bookPath.empty()) {
            return Usage();
        } else {
            options.bookPath = arg;
        }
    }
    if (options.bookPath.empty())
        return Usage();
    JsonWriter json;
    const bool ok = RenderBook(options, json);
    // Printed on failure too, since the reason stands in the account's error member.
    std::fputs(json.Text().c_str(), stdout);
    return ok ? 0 : 1;
}
