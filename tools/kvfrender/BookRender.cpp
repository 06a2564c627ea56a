/*
 * Renders a book without a window and writes a JSON account of what was shown. RenderBook opens
 * the reader, lets the controller lay out the first pair, then alternates between recording the
 * current pair and stepping forward. Pairs and layout errors are gathered in memory and written
 * only after the controller is gone, because the error list comes before the pairs. The error
 * collector is told the number of the next pair before each step, which ties every error to the
 * pair whose layout raised it.
 */
#include "tools/kvfrender/BookRender.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"
#include "page/HeadlessView.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "page/ScreenViewManager.h"
#include "platform/graphics/Bitmap.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"
#include "tools/kvfdump/JsonWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One error the layout met, and the pair that was being laid out when it arose.
struct LayoutErrorEntry {
    // Points to a string literal, so it is neither owned nor freed.
    const char* kind;
    DWORD page;
    DWORD object;
    DWORD code;
    int pair;
};

// Collects the errors of the paginator, each once: a page laid out again (a turn back, a pair
// laid out anew) meets the same faults again.
class ErrorCollector : public IRenderErrorSink {
public:
    // An error already listed keeps the pair that met it first. The kinds are compared by address,
    // not by characters, which works because both names come from the one line below; a kind built
    // at run time would never match.
    void LayoutError(Kind kind, DWORD pageId, DWORD objectId, DWORD code) override
    {
        const char* name = kind == kRefusedLink ? "refused link" : "passed over";
        for (const LayoutErrorEntry& e : m_entries)
            if (std::tie(e.kind, e.page, e.object, e.code) == std::tie(name, pageId, objectId, code))
                return;
        m_entries.push_back({name, pageId, objectId, code, m_pair});
    }
    // For failures that end the run: no check for duplicates, and object and code stay 0.
    void Add(const char* kind, DWORD pageId) { m_entries.push_back({kind, pageId, 0, 0, m_pair}); }

    // The pair the errors from now on belong to.
    void SetPair(int pair) { m_pair = pair; }
    const std::vector<LayoutErrorEntry>& Entries() const { return m_entries; }

private:
    std::vector<LayoutErrorEntry> m_entries;
    int m_pair = 0;
};

// A negative pair writes every entry, otherwise only those of that pair. An error of a recorded
// pair therefore stands twice in the account, once in the list at the top and once with its pair.
void WriteErrors(JsonWriter& json, const std::vector<LayoutErrorEntry>& entries, int pair)
{
    json.BeginArray();
    for (const LayoutErrorEntry& e : entries) {
        if (pair >= 0 && e.pair != pair)
            continue;
        json.BeginObject();
        json.Key("kind").String(e.kind);
        json.Key("page").Number(e.page);
        json.Key("object").Number(e.object);
        json.Key("code").Number(e.code);
        json.Key("pair").Number(e.pair);
        json.EndObject();
    }
    json.EndArray();
}

// A damaged book cannot make the tool turn for ever.
constexpr int kMaxPairs = 100000;

void WriteLocation(JsonWriter& json, const SRenderLocation* location)
{
    if (location == nullptr) {
        json.Null();
        return;
    }
    // The account gives a location as ten bare numbers without keys, so their order here is the
    // format: page id first, marker last.
    const DWORD words[10] = {location->pageId,       location->objectIds[0], location->objectIds[1],
                             location->objectIds[2], location->charOffset,   location->lineStart,
                             location->crossStart,   location->startFlag,    location->textObjectId,
                             location->marker};
    json.BeginArray();
    for (DWORD w : words)
        json.Number(w);
    json.EndArray();
}

// The pair as the reader shows it: the second pane on the left, the first on the right.
bool WritePairPng(const gfx::Bitmap* first, const gfx::Bitmap* second, const std::string& path)
{
    // The size is taken from the first pane alone, so the second must be at least as wide and as
    // high. A missing pane counts as a failure to write.
    if (first == nullptr || second == nullptr)
        return false;
    const int w = first->Width();
    const int h = first->Height();
    std::unique_ptr<gfx::Bitmap> pair = gfx::Bitmap::Create(w * 2, h);
    if (pair == nullptr)
        return false;
    // Both panes are flushed before their rows are read, and the joined bitmap is marked dirty
    // after its rows are written and before it is saved. Keep this order, since the rows are
    // touched directly and not through drawing calls.
    first->Flush();
    second->Flush();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pair->Scanline(y);
        // With panes 600 wide, the second fills columns 0 to 599 and the first 600 to 1199.
        std::memcpy(row, second->Scanline(y), sizeof(uint32_t) * static_cast<size_t>(w));
        std::memcpy(row + w, first->Scanline(y), sizeof(uint32_t) * static_cast<size_t>(w));
    }
    pair->MarkDirty();
    return pair->SavePng(path) == gfx::Status::Ok;
}

// Room for the text of any screen: a screen holds far fewer cells than this.
constexpr DWORD kScreenTextUnits = 1u << 16;

// One screen of a pair as the account gives it.
struct ScreenRecord {
    DWORD page = 0;
    int side = 0;
    bool blank = false;
    bool hasStart = false, hasEnd = false;
    SRenderLocation start{}, end{};
    bool withText = false;
    std::u16string text;
};

// One pair as the account gives it; pairs are kept until the end of the run, so that the errors
// of the whole run can stand at the top of the account.
struct PairRecord {
    int index = 0;
    std::string png;
    std::vector<ScreenRecord> screens;
};

// Locations and text are copied out of the screen, since the records are written only after the
// controller that supplies the screens has been destroyed.
ScreenRecord RecordScreen(CScreenViewManager& controller, CRenderScreen* screen, bool withText)
{
    ScreenRecord r;
    r.page = screen->m_pageId;
    r.side = screen->m_side;
    r.blank = (screen->m_flags & RENDER_SCREEN_BLANK) != 0;
    if (const SRenderLocation* start = screen->GetStartLocation()) {
        r.hasStart = true;
        r.start = *start;
    }
    if (const SRenderLocation* end = screen->GetEndLocation()) {
        r.hasEnd = true;
        r.end = *end;
    }
    r.withText = withText;
    if (withText) {
        // The buffer starts as zeros and is cut at the first zero after the copy, so a screen
        // without characters gives an empty string. The string's own terminator bounds the search
        // even if the whole buffer is filled.
        r.text.assign(kScreenTextUnits, u'\0');
        controller.CopyScreenText(screen, r.text.data(), kScreenTextUnits);
        r.text.resize(std::char_traits<char16_t>::length(r.text.c_str()));
    }
    return r;
}

void WritePair(JsonWriter& json, const PairRecord& pair, const std::vector<LayoutErrorEntry>& errors)
{
    json.BeginObject();
    json.Key("index").Number(pair.index);
    json.Key("png").String(pair.png);
    json.Key("screens").BeginArray();
    for (const ScreenRecord& s : pair.screens) {
        json.BeginObject();
        json.Key("page").Number(s.page);
        json.Key("side").Number(s.side);
        json.Key("blank").Bool(s.blank);
        json.Key("start");
        // A location the screen did not have is written as null, so the key is there either way.
        WriteLocation(json, s.hasStart ? &s.start : nullptr);
        json.Key("end");
        WriteLocation(json, s.hasEnd ? &s.end : nullptr);
        // Without the text option the key is left out altogether; with it, a blank screen still
        // has the key, with an empty string.
        if (s.withText)
            json.Key("text").String(std::u16string_view(s.text));
        json.EndObject();
    }
    json.EndArray();
    json.Key("errors");
    WriteErrors(json, errors, pair.index);
    json.EndObject();
}

// Reads one number and moves p past it, leaving p and out untouched on failure. Base 0 takes the
// form from the prefix: "31" and "0x1F" both give 31.
bool ParseWord(const char*& p, DWORD* out)
{
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 0);
    if (end == p || errno != 0 || v > 0xFFFFFFFFull)
        return false;
    *out = static_cast<DWORD>(v);
    p = end;
    return true;
}

} // namespace

// Values left out stay 0: "12,3" gives page 12, first 3, second 0 and third 0. A trailing comma
// fails because no number follows it, and so does a fifth value. out is written only when the
// whole text is good.
bool ParseStoredLocation(const char* text, SStoredLocation* out)
{
    if (text == nullptr || out == nullptr)
        return false;
    SStoredLocation location{};
    DWORD* words[4] = {&location.pageId, &location.first, &location.second, &location.third};
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (!ParseWord(p, words[i]))
            return false;
        if (*p == '\0')
            break;
        if (*p != ',' || i == 3)
            return false;
        ++p;
    }
    // Page id 0 is refused because RenderBook takes it to mean that no start was given.
    if (*p != '\0' || location.pageId == 0)
        return false;
    *out = location;
    return true;
}

bool RenderBook(const SBookRenderOptions& options, JsonWriter& json)
{
    json.BeginObject();
    json.Key("book").String(options.bookPath);
    // Closes the account's object on an early exit, so that the JSON is complete. Such an account
    // has only the book and the error, without the errors, pages and pairs members.
    auto fail = [&](const std::string& message) {
        json.Key("error").String(message);
        json.EndObject();
        return false;
    };

    CKVFReader reader;
    if (!reader.Open(options.bookPath.c_str(), TRUE))
        return fail("the book does not open");
    if (!options.outDir.empty()) {
        // With an error_code the call reports failure instead of throwing, and a folder that
        // already exists is no error.
        std::error_code made;
        std::filesystem::create_directories(options.outDir, made);
        if (made)
            return fail("cannot make the folder " + options.outDir);
    }
    // Resetting at the start keeps a run independent of how an earlier one in the same process
    // ended.
    ResetRenderGlobals();

    CHeadlessView view;
    view.m_leftToRight = reader.m_pBookHeader->layoutFlags == 1;
    CKVFBmpMemManager manager(&view);
    manager.CacheFlags = view.m_leftToRight ? 0 : 2;

    ErrorCollector errors;
    std::vector<PairRecord> pairs;
    DWORD pageCount = 0;
    std::string error;
    {
        // Declared last and in a block of its own, so that it is destroyed before the reader,
        // view, manager and error collector it was given, and before the closing reset.
        CScreenViewManager controller;
        // Set before the book is opened, because opening lays out pair 0 and its errors must be
        // caught as well.
        controller.m_paginator.SetErrorSink(&errors);
        view.m_controller = &controller;
        controller.Initialize(&view, &reader, &manager, SIZE{options.paneWidth, options.paneHeight}, TRUE, nullptr,
                              nullptr);
        // Must come before the status is copied below, or a run from a stored location would open
        // without the zoom.
        controller.m_status.normalPercentage = static_cast<int16_t>(options.percentage);

        BOOL opened = FALSE;
        if (options.start.pageId != 0) {
            _SVMStatus status = controller.m_status;
            if (!controller.m_resolver.StoredToRender(options.start, &status.location))
                return fail("the start location is not in the book");
            opened = controller.OpenBook(&status);
        } else {
            opened = controller.OpenBook(nullptr);
        }
        const CKVFPageTree* tree = controller.m_pageTree;
        // Read here because the tree is reached through the controller, which is gone when the
        // account is written.
        pageCount = tree != nullptr && tree->m_pPageIds != nullptr ? tree->m_pPageIds->count : 0;
        if (!opened) {
            error = "the first pair cannot be laid out";
            errors.Add("page not laid out", 0);
        } else {
            // Pair 0 is already laid out when the loop begins. Pairs before firstPair are laid out
            // too and merely not recorded, since a pair is reached only by stepping through those
            // before it. With pairs 2 to 3, the loop steps past 0 and 1, records 2 and 3, and
            // stops without laying out 4.
            for (int pair = 0; pair < kMaxPairs; ++pair) {
                if (pair >= options.firstPair) {
                    PairRecord record;
                    record.index = pair;
                    if (!options.outDir.empty()) {
                        char file[32];
                        std::snprintf(file, sizeof file, "pair-%04d.png", pair);
                        record.png = file;
                        if (!WritePairPng(controller.m_firstBitmap.get(), controller.m_secondBitmap.get(),
                                          options.outDir + "/" + record.png))
                            error = "cannot write " + record.png;
                    }
                    for (CRenderScreen* s : {controller.FirstScreen(), controller.SecondScreen()})
                        if (s != nullptr)
                            record.screens.push_back(RecordScreen(controller, s, options.text));
                    // The pair is kept even when its PNG could not be written, so the account
                    // shows where the run stopped.
                    pairs.push_back(std::move(record));
                    if (!error.empty())
                        break;
                }
                if (options.lastPair >= 0 && pair >= options.lastPair)
                    break;
                // Must precede the step, since the next pair is laid out inside it.
                errors.SetPair(pair + 1);
                // A failed step can mean the end of the book or a page that cannot be laid out.
                // Only if a next page exists is it an error. That error carries the number of a
                // pair that was never recorded, so it appears only in the list at the top.
                if (!controller.StepForward(controller.m_screens, controller.m_current)) {
                    DWORD next = 0;
                    if (controller.NextPageIndex(controller.m_screens, &next) >= 0) {
                        char text[64];
                        std::snprintf(text, sizeof text, "page %u cannot be laid out", next);
                        error = text;
                        errors.Add("page not laid out", next);
                    }
                    break;
                }
            }
        }
        controller.m_paginator.SetErrorSink(nullptr);
        view.m_controller = nullptr;
    }
    ResetRenderGlobals();
    // Every error of the run first, then the pairs, each with the errors that arose in it.
    json.Key("errors");
    WriteErrors(json, errors.Entries(), -1);
    json.Key("pages").Number(pageCount);
    json.Key("pairs").BeginArray();
    for (const PairRecord& pair : pairs)
        WritePair(json, pair, errors.Entries());
    json.EndArray();
    if (!error.empty())
        json.Key("error").String(error);
    json.EndObject();
    const bool ok = error.empty();
    return ok;
}
