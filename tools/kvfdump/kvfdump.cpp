// kvfdump: prints a book file's headers, metadata and identity as JSON; with --objects, its
// object table and objects.
#include "tools/kvfdump/BookDump.h"
#include "tools/kvfdump/JsonWriter.h"
#include "tools/kvfdump/ObjectDump.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool objects = argc == 3 && std::strcmp(argv[1], "--objects") == 0;
    if ((argc != 2 && !objects) || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: kvfdump [--objects] BOOKFILE\n");
        return 2;
    }
    JsonWriter json;
    const BOOL opened = objects ? DumpBookObjects(argv[2], json) : DumpBookFile(argv[1], json);
    std::fputs(json.Text().c_str(), stdout);
    return opened ? 0 : 1;
}
