// The element dump of kvfdump.
#include "tools/kvfdump/ElementDump.h"

#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFReader.h"
#include "page/RenderPaginator.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderElement.h"
#include "tools/kvfdump/JsonWriter.h"

#include <cstdio>
#include <map>

namespace {

// At least four uppercase digits: 0x1A gives "0x001A". Larger values are not cut, and the buffer
// has room for all eight digits of a 32-bit value.
std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

const char* KindName(WORD kind)
{
    switch (kind) {
    case RENDER_ELEMENT_BEGIN:
        return "begin";
    case RENDER_ELEMENT_TAG:
        return "tag";
    case RENDER_ELEMENT_CHARACTER:
        return "character";
    case RENDER_ELEMENT_END:
        return "end";
    default:
        return "unknown";
    }
}

void WriteElements(const SRenderElementNode* head, JsonWriter& json)
{
    // All nodes are numbered in a first pass, because a partner or chain link may point to a node
    // further down the list. Both must point into this list: looking up another node would add it
    // with index 0.
    std::map<const SRenderElementNode*, int64_t> index;
    int64_t i = 0;
    for (const SRenderElementNode* node = head; node; node = node->next)
        index[node] = i++;
    json.Key("elements").BeginArray();
    for (const SRenderElementNode* node = head; node; node = node->next) {
        const SRenderElement& e = *node->element;
        json.BeginObject();
        json.Key("index").Number(index[node]);
        json.Key("kind").String(KindName(e.kind));
        switch (e.kind) {
        case RENDER_ELEMENT_BEGIN:
            json.Key("type").Number(e.code).Key("id").Number(e.value).Key("role").Number(int64_t(e.extra));
            if (e.chainLink)
                json.Key("chain").Number(index[e.chainLink]);
            break;
        case RENDER_ELEMENT_END:
            // An end element closes either a tag or an object, told apart by its code: 0xF501 is
            // written as the tag "0xF501", while 6 is written as type 6 with its id.
            if (e.code > 0xFF)
                json.Key("tag").String(Hex(e.code));
            else
                json.Key("type").Number(e.code).Key("id").Number(e.value);
            break;
        case RENDER_ELEMENT_TAG:
            json.Key("tag").String(Hex(e.code)).Key("offset").Number(e.value);
            break;
        // Characters and unknown kinds alike. The code is viewed as a single UTF-16 unit, so
        // 0x0041 gives the text "A".
        default:
            json.Key("text").String(std::u16string_view(reinterpret_cast<const char16_t*>(&e.code), 1));
            json.Key("offset").Number(e.value);
            break;
        }
        if (node->partner)
            json.Key("partner").Number(index[node->partner]);
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

BOOL DumpPageElements(const char* path, DWORD pageId, JsonWriter& json)
{
    json.BeginObject();
    json.Key("file").String(path);
    json.Key("page").Number(pageId);
    CKVFReader reader;
    if (!reader.Open(path, TRUE)) {
        // The object is still closed on this early return, so the output stays valid JSON.
        json.Key("error").String("the file does not open as a book with a valid object table");
        json.EndObject();
        return FALSE;
    }
    // Published as the open book, so that attribute objects take the book's defaults.
    CKVFReader* current = &reader;
    // The slot holds the address of a reader pointer, here a local one, so the old value is kept
    // and put back before the function returns.
    CKVFReader** previous = CurrentReaderSlot;
    CurrentReaderSlot = &current;
    // The drawing manager checks that a gaiji's embedded font draws its glyph.
    CKVFBmpMemManager manager(nullptr);
    CRenderPaginator paginator;
    paginator.Init(&reader, &manager);
    SRenderElementNode* head = paginator.BuildPageElements(pageId);
    const BOOL listed = head != nullptr;
    if (head)
        WriteElements(head, json);
    // Written whether or not there is a list, since a build can report an error and still give
    // elements.
    if (paginator.GetBuildError())
        json.Key("buildError").Number(paginator.GetBuildError());
    if (!head)
        json.Key("error").String("the page gives no element list");
    // The list is freed after its last use above; listed was taken earlier because head is handed
    // over by address here.
    CRenderPaginator::FreeElements(&head);
    CurrentReaderSlot = previous;
    json.EndObject();
    return listed;
}
