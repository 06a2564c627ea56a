// kvfdump: prints a book file's headers, metadata and identity as JSON.
#include "tools/kvfdump/BookDump.h"
#include "tools/kvfdump/JsonWriter.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: kvfdump BOOKFILE\n");
        return 2;
    }
    JsonWriter json;
    const BOOL opened = DumpBookFile(argv[1], json);
    std::fputs(json.Text().c_str(), stdout);
    return opened ? 0 : 1;
}
