// kvfdump: prints a book file's headers, metadata and identity as JSON; with --objects, its
// object table and objects; with --elements PAGEID, the element list of that page.
#include "tools/kvfdump/BookDump.h"
#include "tools/kvfdump/ElementDump.h"
#include "tools/kvfdump/JsonWriter.h"
#include "tools/kvfdump/ObjectDump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--elements") == 0) {
        char* end = nullptr;
        const unsigned long pageId = std::strtoul(argv[2], &end, 0);
        if (end == argv[2] || *end != '\0' || pageId > 0xFFFFFFFFul) {
            std::fprintf(stderr, "kvfdump: not a page id: %s\n", argv[2]);
            return 2;
        }
        JsonWriter json;
        const BOOL listed = DumpPageElements(argv[3], static_cast<DWORD>(pageId), json);
        std::fputs(json.Text().c_str(), stdout);
        return listed ? 0 : 1;
    }
    const bool objects = argc == 3 && std::strcmp(argv[1], "--objects") == 0;
    if ((argc != 2 && !objects) || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: kvfdump [--objects] BOOKFILE\n       kvfdump --elements PAGEID BOOKFILE\n");
        return 2;
    }
    JsonWriter json;
    const BOOL opened = objects ? DumpBookObjects(argv[2], json) : DumpBookFile(argv[1], json);
    std::fputs(json.Text().c_str(), stdout);
    return opened ? 0 : 1;
}
