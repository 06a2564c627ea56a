// The filters that copy a text's decoded stream into the scrapbook: which tags are kept, which
// are dropped, which references are copied anew, and, for a range, which tags are reopened at
// its start and closed at its end.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"
#include "scrapbook/ScrapTags.h"

#include <vector>

enum class ScrapTextColumn {
    Whole, // a text copied whole
    Range, // a text copied from a start to an end offset
    Inline, // a text written inline in place of its KVF_TAG_PLOT_TEXT reference
    SimpleWhole, // a simple text copied whole
    SimpleRange, // a simple text copied from a start to an end offset
    SimpleInline, // a simple text written inline
};

// What a text refers to.
enum class ScrapRefKind {
    Font, // KVF_TAG_GAIJI_BEGIN gaiji
    Button, // KVF_TAG_BUTTON_BEGIN
    ButtonOrImage, // KVF_TAG_PLOT
    Text, // KVF_TAG_PLOT_TEXT in a whole copy: the text or simple text copied whole
};

enum class ScrapRefResult {
    Copied, // the object was copied under the new id given back
    OtherType, // the object is not of the kind asked for
    Failed, // the object cannot be opened, or its copy failed
};

// The copies a text filter asks for; the copier behind it keeps the new ids in order.
class CScrapTextReferences {
public:
    virtual ~CScrapTextReferences() = default;
    virtual ScrapRefResult CopyReference(ScrapRefKind kind, DWORD id, DWORD* newId) = 0;
    // The decoded stream of the text (simple false) or simple text (simple true) named by id,
    // for writing it inline.
    virtual ScrapRefResult InlineText(DWORD id, std::vector<BYTE>* stream, bool* simple) = 0;
};

// Filters stream (decoded text units) by column into out. For the range columns only the units
// from start (rounded down to even) up to end (0: the end) are written, behind the tags open at
// start and followed by the end tags of those still open. FALSE when the stream holds a tag the
// book format does not define or a truncated one, or a reference copy fails.
BOOL ScrapFilterText(const std::vector<BYTE>& stream, ScrapTextColumn column, DWORD start, DWORD end,
                     CScrapTextReferences& refs, CScrapBytes* out);
