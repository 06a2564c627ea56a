// The page element list: reading a page and its linked objects into element nodes.
#include "page/RenderPaginator.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFFont.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"
#include "bookfile/KVFTagGroups.h"
#include "platform/ByteOrder.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderElement.h"
#include "render/RenderException.h"
#include "render/RenderStatus.h"

#include <algorithm>
#include <new>

namespace {

// A book object that cannot be read fails as an object whose render object cannot be made.
constexpr DWORD kErrorMissingObject = RenderError::kInitFailed;
// Also the code for a link back to an object still being read, for links nested too deep, for a
// page over its element limit and for a stream whose reading stops before its end.
constexpr DWORD kErrorDamaged = RenderError::kBadObject;
constexpr DWORD kErrorNoMemory = RenderError::kOutOfMemory;

// Digits and ASCII punctuation count as Latin, so "e.g." is one run, while a space (0x20) ends it.
// The gaps at 0xD7 and 0xF7 leave out the multiplication and division signs.
bool IsLatin(WCHAR c)
{
    return (c >= 0x21 && c <= 0x7E) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
           (c >= 0xF8 && c <= 0x17F);
}

// Tags that end a Latin word: stream, object and paragraph boundaries, and the begins and ends of
// inline groups. Font, colour and spacing tags leave the word open.
bool ClosesLatinRun(WORD code)
{
    // The ranges below go by the numeric order of the tag codes and take in every code between
    // their two ends, so a tag added inside one of them closes a word as well.
    switch (code) {
    case KVF_TAG_OBJECT_BEGIN:
    case KVF_TAG_OBJECT_END:
    case KVF_TAG_STREAM_BEGIN:
    case KVF_TAG_STREAM_END:
    case KVF_TAG_PARAGRAPH_BEGIN:
    case KVF_TAG_PARAGRAPH_END:
    case KVF_TAG_PLOT:
    case KVF_TAG_LINE_END:
    case KVF_TAG_PLOT_TEXT:
        return true;
    default:
        return (code >= KVF_TAG_BUTTON_BEGIN && code <= KVF_TAG_RUBY_END) ||
               (code >= KVF_TAG_YOKOMOJI_BEGIN && code <= KVF_TAG_KOMA_END) ||
               (code >= KVF_TAG_DROP_CAP_BEGIN && code <= KVF_TAG_SPACE);
    }
}

// Begin tags that the pairing stacks; each end tag's code is its begin's plus one.
bool IsPairedBeginTag(WORD code)
{
    // The two plot tags are stacked like group begins, but what closes them is the
    // RENDER_ELEMENT_END that the stream builder appends itself, not an end tag of the book.
    return code == PseudoCode::kBeginWord || KVFIsGroupBeginTag(code) || code == KVF_TAG_PLOT ||
           code == KVF_TAG_PLOT_TEXT;
}

// The end of a word is not covered here; PairLinkedTags matches kEndWord by its own branch.
bool IsPairedEndTag(WORD code) { return KVFIsGroupEndTag(code); }

// Only an element flagged as owner has a parameter record to free. For the others the same field
// holds a plain value, such as the role of an object's begin.
void FreeElement(SRenderElement* element)
{
    if (element->ownsParameter)
        KVFFreeParameter(element->GetParam());
    delete element;
}

// Takes a node out of the list and frees it with its element.
void UnlinkNode(SRenderElementNode* node)
{
    // Only the neighbours are relinked. A head or tail pointer that the caller holds to this node
    // must be moved before the call, as CloseRun does.
    if (node->previous)
        node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    if (node->ownsElement && node->element)
        FreeElement(node->element);
    delete node;
}

// Keeps an object id on the stack of objects being read while its elements are built.
class OpenObject {
public:
    // The destructor takes the id off again when reading ends by an exception too, so the stack
    // names exactly the objects whose reading is still under way.
    OpenObject(std::vector<DWORD>& open, DWORD id) : m_open(open) { m_open.push_back(id); }
    ~OpenObject() { m_open.pop_back(); }
    OpenObject(const OpenObject&) = delete;
    OpenObject& operator=(const OpenObject&) = delete;

private:
    std::vector<DWORD>& m_open;
};

// The first field decides alone when it is zero: a list with both fields zero is a chain's first.
// With the first field set, a non-zero second field makes it a middle and a zero one the last.
DWORD BlockListRole(const CKVFBlockList* list)
{
    if (list->m_chainLinkF544 == 0)
        return RENDER_ROLE_CHAIN_FIRST;
    return list->m_chainLinkF545 != 0 ? RENDER_ROLE_CHAIN_MIDDLE : RENDER_ROLE_CHAIN_LAST;
}

// Simple texts are listed as texts in both their begin and their end element, so the two carry the
// same code.
WORD ListedType(WORD type) { return type == KVF_TYPE_SIMPLE_TEXT ? WORD{KVF_TYPE_TEXT} : type; }

// Objects whose streams hold data for others to decode (a font file, picture or sound bytes, an
// import's location, the contents table) rather than contents to lay out: linked from a page,
// they are listed as their begin and end only, so that their bytes are never read as text and tags.
bool HoldsDataStream(WORD type)
{
    return type == KVF_TYPE_FONT || type == KVF_TYPE_IMAGE_STREAM || type == KVF_TYPE_SOUND_DATA ||
           type == KVF_TYPE_IMPORT || type == KVF_TYPE_TOC;
}

} // namespace

// The reading of one object's stream: appends its elements after the tail, with the object's
// own Latin-run counter and gaiji flag.
class CRenderPaginator::StreamBuilder {
public:
    StreamBuilder(CRenderPaginator& owner, CKVFReader* reader, SRenderElementNode** tail)
        : m_owner(owner),
          m_reader(reader),
          m_tail(tail)
    {}

    // Throws CRenderException on a failure.
    void ReadStream(const CKVFStream& stream)
    {
        // A stream that is not loaded or has no data is read as one of size 0, so the object adds
        // no contents and is not refused for it.
        const DWORD size = stream.IsLoaded() && stream.m_pData ? stream.m_decodedLength : 0;
        CKVFBufStreamAccess source(stream.m_pData, size);
        for (;;) {
            tagKVFTag tag;
            DWORD offset = 0;
            if (!source.ReadTag(&tag, KVF_PARAM_ALLOCATE, &offset))
                break;
            // A size of -1 marks a plain character, whose unit is in the code field; anything else
            // is a tag with its parameter.
            if (tag.size == -1)
                Character(tag.code, offset);
            else
                Tag(tag, offset);
        }
        // Stored before the check below throws, because BuildElementList closes an open word at
        // this offset even when the stream turns out damaged.
        m_endOffset = source.m_position;
        if (source.m_position != source.m_size)
            throw CRenderException(kErrorDamaged);
    }

    DWORD EndOffset() const { return m_endOffset; }

    // Closes the open run at the offset of the unit that ends it. The word's brackets carry the
    // offsets of its first letter and of the unit after its last, so that they sort with the text.
    void CloseRun(DWORD offset)
    {
        // The counter is one more than the characters in the run. A count of 2 is a single letter,
        // which needs no brackets, so its begin is taken out again; from 3 on the word gets its
        // end. Letters at offsets 10 and 12 with a space at 14 give a begin at 10, the two letters
        // and an end at 14.
        if (m_runCount == 2 && m_runBegin) {
            if (*m_tail == m_runBegin)
                *m_tail = m_runBegin->previous;
            UnlinkNode(m_runBegin);
        } else if (m_runCount >= 3) {
            AppendTag(PseudoCode::kEndWord, offset, 0, false);
        }
        m_runCount = 0;
        m_runBegin = nullptr;
    }

private:
    // A first letter puts the word's begin in front of itself and sets the counter to 1;
    // AppendCharacter then raises it to 2. A character that is not Latin closes the run before it
    // is appended, so it lands outside the brackets.
    void Character(WCHAR code, DWORD offset)
    {
        if (IsLatin(code)) {
            if (m_runCount == 0) {
                m_runBegin = AppendTag(PseudoCode::kBeginWord, offset, 0, false);
                m_runCount = 1;
            }
        } else if (m_runCount != 0) {
            CloseRun(offset);
        }
        AppendCharacter(code, offset);
    }

    void Tag(tagKVFTag& tag, DWORD offset)
    {
        // The word is closed before the tag is handled, so that its end element stands ahead of
        // the tag's element and of the contents of an object the tag links to.
        if (m_runCount != 0 && ClosesLatinRun(tag.code))
            CloseRun(offset);
        const BYTE* param = static_cast<const BYTE*>(tag.GetParam());
        switch (tag.code) {
        // A link leaves no element of its own; the begin, contents and end of the linked object
        // take its place in the list.
        case KVF_TAG_LINK:
            Follow(tag.GetValue());
            return;
        // The record is still read after AppendTagElement, which is possible because the element
        // has taken it over and keeps it alive. The linked object's id lies 4 bytes into this
        // record, 2 bytes into that of a plot text and 10 into that of a moved object.
        case KVF_TAG_PUT_POSITION:
            if (!param)
                break;
            AppendTagElement(tag, offset);
            Follow(LoadLE32(param + 4));
            return;
        case KVF_TAG_PLOT:
            if (!param)
                break;
            Plot(tag, offset);
            return;
        // The linked object is enclosed between the tag and an end element of the same code, which
        // PairLinkedTags joins as partners.
        case KVF_TAG_PLOT_TEXT:
            if (!param)
                break;
            AppendTagElement(tag, offset);
            Follow(LoadLE32(param + 2));
            AppendEnd(KVF_TAG_PLOT_TEXT, KVF_TAG_PLOT_TEXT);
            return;
        case KVF_TAG_MOVE_OBJECT:
            if (!param)
                break;
            AppendTagElement(tag, offset);
            Follow(LoadLE32(param + 10));
            return;
        case KVF_TAG_GAIJI_BEGIN:
            if (!param)
                break;
            Gaiji(tag, offset);
            return;
        // The end is listed only if the glyph's begin was, with no other tag listed since. After
        // the fallback text it is dropped, as it would have no begin to pair with.
        case KVF_TAG_GAIJI_END:
            if (m_gaiji)
                AppendTagElement(tag, offset);
            return;
        default:
            break;
        }
        // Reached by the tags without special handling, and by those above whose parameter is
        // missing: these are listed bare and no object is followed.
        AppendTagElement(tag, offset);
    }

    // The list receives the tag, then the linked object or the text, then the end. If the object
    // fails, the text follows whatever that object had already appended. All units of the text
    // carry the tag's offset, and an odd byte is dropped: 7 bytes give 3 units.
    void Plot(tagKVFTag& tag, DWORD offset)
    {
        const auto* record = static_cast<const KVFPlotRecord*>(tag.GetParam());
        const DWORD objectId = record->c;
        const WORD textBytes = record->length;
        // The element takes the record over and keeps it alive for the fallback text. The text's
        // length is in bytes.
        AppendTagElement(tag, offset);
        // A plot that names no object is its text, as the book means it: nothing is refused.
        if (objectId == 0 || m_owner.BuildElementList(m_reader, objectId, m_tail, RENDER_ROLE_ORDINARY) != 1)
            AppendUnits(record->Text(), textBytes / 2, offset);
        AppendEnd(KVF_TAG_PLOT, KVF_TAG_PLOT);
    }

    void Gaiji(tagKVFTag& tag, DWORD offset)
    {
        const auto* record = static_cast<const KVFGaijiRecord*>(tag.GetParam());
        if (GlyphAvailable(*record)) {
            const WCHAR glyph = record->value2;
            AppendTagElement(tag, offset);
            AppendCharacter(glyph, offset);
            // Set last, since AppendTagElement clears the flag for each tag it lists, this one
            // included.
            m_gaiji = true;
            return;
        }
        // The fallback text stands in for the glyph; the tag's record is freed with the tag.
        AppendUnits(record->text2, record->length2 / 2, offset);
    }

    // The glyph is drawn from the embedded font only when the font object exists, the drawing
    // manager takes it and the face draws the glyph. The face name's byte length is the size the
    // glyph test needs: without a face name there is nothing to draw the glyph with.
    bool GlyphAvailable(const KVFGaijiRecord& record)
    {
        CKVFBmpMemManager* manager = m_owner.m_pManager;
        if (record.value == 0 || record.length1 == 0 || !manager)
            return false;
        // The holder has to outlive the use of the font pointer, which is only a view of the
        // object it holds.
        CKVFHeldObject object(m_reader, record.value);
        auto* font = object.As<CKVFFont>();
        if (!font || !manager->AddEmbeddedFont(font))
            return false;
        return manager->IsGlyphDrawable(record.value2, record.length1, record.text1) != FALSE;
    }

    // The result is ignored on purpose of the flow here: BuildElementList handles its own
    // failures, so an object that cannot be read does not stop the one that links to it.
    void Follow(DWORD objectId) { m_owner.BuildElementList(m_reader, objectId, m_tail, RENDER_ROLE_ORDINARY); }

    SRenderElement* NewElement()
    {
        // The count belongs to the paginator, so the limit applies to the page with all its linked
        // objects together. It is raised in Append, once the element is in the list.
        if (m_owner.m_elementCount >= m_owner.m_elementLimit)
            throw CRenderException(kErrorDamaged);
        auto* element = new (std::nothrow) SRenderElement;
        if (!element)
            throw CRenderException(kErrorNoMemory);
        return element;
    }

    // Takes ownership of the element in either case: it ends up in the list or is freed before the
    // throw. The tail moved here is the caller's own, which is how nested readings and the one
    // that started them keep appending at the same place.
    SRenderElementNode* Append(SRenderElement* element)
    {
        SRenderElementNode* node = AppendElement(*m_tail, element);
        if (!node) {
            FreeElement(element);
            throw CRenderException(kErrorNoMemory);
        }
        ++m_owner.m_elementCount;
        *m_tail = node;
        return node;
    }

    SRenderElementNode* AppendTag(WORD code, DWORD offset, uintptr_t param, bool owned)
    {
        SRenderElement* element = NewElement();
        element->kind = RENDER_ELEMENT_TAG;
        element->code = code;
        element->value = offset;
        element->extra = param;
        element->ownsParameter = owned ? 1 : 0;
        return Append(element);
    }

    // A tag element with the tag's parameter, which it takes over when the tag owns it.
    SRenderElement* AppendTagElement(tagKVFTag& tag, DWORD offset)
    {
        // Any tag listed after a glyph's begin ends the state in which its end tag is accepted.
        m_gaiji = false;
        SRenderElement* element = NewElement();
        element->kind = RENDER_ELEMENT_TAG;
        element->code = tag.code;
        element->value = offset;
        element->extra = tag.value;
        // Ownership moves before Append is called, so that a failure there frees the record with
        // the element. Were the tag still the owner, the record would be freed twice.
        if (tag.OwnsParameter()) {
            element->ownsParameter = 1;
            tag.TakeParam();
        }
        Append(element);
        return element;
    }

    void AppendCharacter(WCHAR code, DWORD offset)
    {
        SRenderElement* element = NewElement();
        element->kind = RENDER_ELEMENT_CHARACTER;
        element->code = code;
        element->value = offset;
        Append(element);
        // Counts only inside an open run. Text that arrives through AppendUnits can lengthen a run
        // but never opens one, so a plot's fallback text gets no word brackets.
        if (m_runCount != 0)
            ++m_runCount;
    }

    void AppendUnits(const WCHAR* units, int count, DWORD offset)
    {
        for (int i = 0; units && i < count; ++i)
            AppendCharacter(units[i], offset);
    }

    void AppendEnd(WORD code, DWORD value)
    {
        SRenderElement* element = NewElement();
        element->kind = RENDER_ELEMENT_END;
        element->code = code;
        element->value = value;
        Append(element);
    }

    CRenderPaginator& m_owner;
    CKVFReader* m_reader;
    // Points at the caller's tail variable, shared by the nested builders of one page.
    SRenderElementNode** m_tail;
    // 0 while no run is open, otherwise the characters in the run plus one.
    int m_runCount = 0;
    // The begin node of the open run. It belongs to the list; the builder keeps it only to take it
    // out after a single letter.
    SRenderElementNode* m_runBegin = nullptr;
    bool m_gaiji = false;
    DWORD m_endOffset = 0;
};

int CRenderPaginator::Init(CKVFReader* reader, CKVFBmpMemManager* manager)
{
    m_pReader = reader;
    m_pManager = manager;
    m_skipNext = FALSE;
    return 1;
}

// Returns a list that the caller owns and releases with FreeElements, or null when the page itself
// fails. A linked object that fails does not make the result null, so m_buildError can be set
// although a list is returned.
SRenderElementNode* CRenderPaginator::BuildPageElements(DWORD pageId)
{
    auto* head = new (std::nothrow) SRenderElementNode;
    if (!head)
        return nullptr;
    m_buildError = 0;
    m_buildPageId = pageId;
    m_elementCount = 0;
    m_openObjects.clear();
    // The head starts as an empty node because BuildElementList needs a node to append to;
    // AppendElement fills it with the page's begin instead of adding another.
    SRenderElementNode* tail = head;
    if (BuildElementList(m_pReader, pageId, &tail, RENDER_ROLE_ORDINARY) != 1 || !head->element) {
        FreeElements(&head);
        return nullptr;
    }
    ChainBlockLists(head);
    PairLinkedTags(head);
    return head;
}

// Appends one object as its begin, its contents and its end, and calls itself through the builder
// for every object linked from the stream. Failures are caught at this level, recorded and
// returned as 0. What was appended up to then stays in the list, but the failed object gets no end
// element.
int CRenderPaginator::BuildElementList(CKVFReader* reader, DWORD objectId, SRenderElementNode** tail, DWORD role)
{
    if (!reader || !tail || !*tail)
        return 0;
    int result = 1;
    WORD objectType = 0;
    // Declared outside the try block so that a word left open can still be closed after a failure.
    StreamBuilder builder(*this, reader, tail);
    try {
        // Refuses endless recursion: if object 5 links to 7 and 7 back to 5, the second reading of
        // 5 fails. Linking to the same object twice in a row is fine, since its id has left the
        // stack by then.
        const bool open = std::find(m_openObjects.begin(), m_openObjects.end(), objectId) != m_openObjects.end();
        if (open || m_openObjects.size() >= kMaxNesting)
            throw CRenderException(kErrorDamaged);
        OpenObject opened(m_openObjects, objectId);
        CKVFHeldObject object(reader, objectId);
        if (!object.get())
            throw CRenderException(kErrorMissingObject);
        objectType = object.get()->m_type;

        if (m_elementCount >= m_elementLimit)
            throw CRenderException(kErrorDamaged);
        auto* begin = new (std::nothrow) SRenderElement;
        if (!begin)
            throw CRenderException(kErrorNoMemory);
        begin->kind = RENDER_ELEMENT_BEGIN;
        begin->code = ListedType(objectType);
        begin->value = objectId;
        const auto* blockList = object.As<CKVFBlockList>();
        // A block list always carries its place in the chain, which ChainBlockLists reads later;
        // the role passed in is used for the other types.
        begin->extra = blockList ? BlockListRole(blockList) : role;
        SRenderElementNode* node = AppendElement(*tail, begin);
        if (!node) {
            FreeElement(begin);
            throw CRenderException(kErrorNoMemory);
        }
        ++m_elementCount;
        *tail = node;

        if (const auto* page = objectType == KVF_TYPE_PAGE ? object.As<CKVFPage>() : nullptr) {
            // Headers and footers are listed right after the page's begin and before its own
            // contents, each marked by its role. An id of 0 means the page has none, and one that
            // fails does not stop the page.
            const std::pair<DWORD, DWORD> parts[] = {
                {page->m_oddHeaderId, RENDER_ROLE_ODD_HEADER},
                {page->m_evenHeaderId, RENDER_ROLE_EVEN_HEADER},
                {page->m_oddFooterId, RENDER_ROLE_ODD_FOOTER},
                {page->m_evenFooterId, RENDER_ROLE_EVEN_FOOTER},
            };
            for (const auto& [id, partRole] : parts)
                if (id)
                    BuildElementList(reader, id, tail, partRole);
        }
        if (const CKVFStream* stream = object.get()->GetStreamPart(); stream && !HoldsDataStream(objectType))
            builder.ReadStream(*stream);
    } catch (const CRenderException& e) {
        // The first error of the page is the one kept in m_buildError, while every refused object
        // is reported with its own id.
        if (e.GetCode() != 0) {
            result = 0;
            if (m_buildError == 0)
                m_buildError = e.GetCode();
            ReportError(IRenderErrorSink::kRefusedLink, m_buildPageId, objectId, e.GetCode());
        }
    }
    // A word still open at the end of the stream must get its end before the object's end element
    // follows. That may append an element and so throw, hence the second try block.
    try {
        builder.CloseRun(builder.EndOffset());
    } catch (const CRenderException&) {
        return 0;
    }
    // The guard has already taken this object's id off the stack, so an empty stack here means
    // that no other object encloses it.
    if (result == 1 && !AppendEndElement(tail, objectType, objectId, m_openObjects.empty()))
        return 0;
    if (result == 1)
        ++m_elementCount;
    return result;
}

void CRenderPaginator::FreeElements(SRenderElementNode** head)
{
    if (!head)
        return;
    // Elements that a node does not own are left alone, as something else still refers to them.
    SRenderElementNode* node = *head;
    while (node) {
        SRenderElementNode* next = node->next;
        if (node->ownsElement && node->element)
            FreeElement(node->element);
        delete node;
        node = next;
    }
    *head = nullptr;
}

// Returns the node that holds the element. A node without element and neighbours, as a new list's
// head is, is filled in place; otherwise a new node goes between this one and its successor. On
// null the element still belongs to the caller, who has to free it.
SRenderElementNode* CRenderPaginator::AppendElement(SRenderElementNode* node, SRenderElement* element)
{
    if (!node)
        return nullptr;
    if (!node->element && !node->previous && !node->next) {
        node->element = element;
        return node;
    }
    auto* added = new (std::nothrow) SRenderElementNode;
    if (!added)
        return nullptr;
    added->element = element;
    added->previous = node;
    added->next = node->next;
    if (node->next)
        node->next->previous = added;
    node->next = added;
    return added;
}

int CRenderPaginator::AppendEndElement(SRenderElementNode** tail, WORD objectType, DWORD objectId, bool outer)
{
    // A page has no end element, nor has a window that is read as the outermost object. This
    // counts as success and leaves the tail where it is.
    if (objectType == KVF_TYPE_PAGE || (objectType == KVF_TYPE_WINDOW && outer))
        return 1;
    if (!tail || !*tail)
        return 0;
    auto* end = new (std::nothrow) SRenderElement;
    if (!end)
        return 0;
    end->kind = RENDER_ELEMENT_END;
    end->code = ListedType(objectType);
    end->value = objectId;
    SRenderElementNode* after = (*tail)->next ? (*tail)->next : *tail;
    SRenderElementNode* node = AppendElement(after, end);
    if (!node) {
        FreeElement(end);
        return 0;
    }
    *tail = node;
    return 1;
}

// Inserts the units one after another behind the node, all with the same offset, and returns the
// last one added. Null means that nothing was asked for or that memory ran out; units inserted
// before that stay in the list.
SRenderElementNode* CRenderPaginator::AppendCharacters(SRenderElementNode* node, const WCHAR* units, int count,
                                                       DWORD offset)
{
    if (!node || !units || count <= 0)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        auto* element = new (std::nothrow) SRenderElement;
        if (!element)
            return nullptr;
        element->kind = RENDER_ELEMENT_CHARACTER;
        element->code = units[i];
        element->value = offset;
        SRenderElementNode* added = AppendElement(node, element);
        if (!added) {
            FreeElement(element);
            return nullptr;
        }
        node = added;
    }
    return node;
}

// Chooses one of the record's two texts and inserts it after the node. The record is consumed: it
// is freed here whichever text is taken, so the caller must not use it again.
SRenderElementNode* CRenderPaginator::InsertAlternateText(SRenderElementNode* node, KVFMarkedTextsRecord* param,
                                                          DWORD offset, const WCHAR* face)
{
    if (!param)
        return node;
    const int firstUnits = param->length1 / 2;
    const int secondUnits = param->length2 / 2;
    bool takeFirst = false;
    if (firstUnits > 0) {
        // The first text is taken untested when there is no second one or when its byte length is
        // odd. Otherwise every unit of it must be drawable in the face: with lengths 4 and 6, the
        // two units of the first are used if both can be drawn, else the three of the second.
        // Without a drawing manager the second is used.
        takeFirst = secondUnits == 0 || (param->length1 & 1) != 0;
        if (!takeFirst) {
            int faceBytes = 0;
            // The glyph test takes the face name's length in bytes without the closing null: a
            // name of 5 units gives 10.
            while (face && face[faceBytes / 2])
                faceBytes += 2;
            takeFirst = m_pManager != nullptr;
            for (int i = 0; takeFirst && i < firstUnits; ++i)
                takeFirst = m_pManager->IsGlyphDrawable(param->text1[i], faceBytes, face) != FALSE;
        }
    }
    SRenderElementNode* last = nullptr;
    if (takeFirst)
        last = AppendCharacters(node, param->text1, firstUnits, offset);
    else if (secondUnits > 0)
        last = AppendCharacters(node, param->text2, secondUnits, offset);
    KVFFreeParameter(param);
    return last ? last : node;
}

void CRenderPaginator::ChainBlockLists(SRenderElementNode* head)
{
    SRenderElementNode* previous = nullptr;
    for (SRenderElementNode* node = head; node; node = node->next) {
        SRenderElement* element = node->element;
        if (!element || element->kind != RENDER_ELEMENT_BEGIN || element->code != KVF_TYPE_BLOCK_LIST)
            continue;
        // A chain's first list starts a new chain and is not linked to the one before. A later
        // list joins the nearest earlier list that is in a chain, and stays unlinked if no first
        // has been met yet.
        if (element->extra == RENDER_ROLE_CHAIN_FIRST) {
            previous = node;
        } else if (previous) {
            previous->element->chainLink = node;
            previous = node;
        }
    }
}

// Walks the list once with a stack of open begins and makes each begin and its end partners of
// each other. Object ends look only at the top of the stack, whereas end tags search down it for
// their begin.
void CRenderPaginator::PairLinkedTags(SRenderElementNode* head)
{
    std::vector<SRenderElementNode*> stack;
    auto pair = [](SRenderElementNode* begin, SRenderElementNode* end) {
        begin->partner = end;
        end->partner = begin;
    };
    // The nearest stacked tag of the code is paired and taken off the stack.
    auto pairWithNearest = [&](SRenderElementNode* end, WORD beginCode) {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if ((*it)->element->IsTag(beginCode)) {
                pair(*it, end);
                // A reverse iterator's base is one element further on, so the base of the next one
                // is the matched entry itself. Entries above it stay: with A and B open, the end
                // of A takes A from under B, and B waits for its own end. The erase invalidates
                // the iterators, so the search must stop here.
                stack.erase(std::next(it).base());
                return;
            }
        }
    };
    for (SRenderElementNode* node = head; node; node = node->next) {
        const SRenderElement* element = node->element;
        if (!element)
            continue;
        switch (element->kind) {
        case RENDER_ELEMENT_BEGIN:
            stack.push_back(node);
            break;
        case RENDER_ELEMENT_END:
            if (!stack.empty()) {
                const SRenderElement* top = stack.back()->element;
                // A plot or plot text is closed by an end element just as an object is. With any
                // other tag on top, the end gets no partner and the stack is left as it is.
                if (top->kind == RENDER_ELEMENT_BEGIN || top->IsTag(KVF_TAG_PLOT) || top->IsTag(KVF_TAG_PLOT_TEXT)) {
                    pair(stack.back(), node);
                    stack.pop_back();
                }
            }
            break;
        case RENDER_ELEMENT_TAG:
            if (IsPairedBeginTag(element->code))
                stack.push_back(node);
            else if (element->code == PseudoCode::kEndWord)
                pairWithNearest(node, PseudoCode::kBeginWord);
            else if (IsPairedEndTag(element->code))
                pairWithNearest(node, static_cast<WORD>(element->code - 1));
            break;
        default:
            break;
        }
    }
}
