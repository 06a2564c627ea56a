/*
 * Inflates the book's metadata block, loads it as XML and copies the elements it knows into string
 * fields and lists. A document must be loaded, as by LoadCompressed, before Parse or
 * ParseBookIdOnly can read it. Parse passes the object itself as context through nested static
 * callbacks: each matches a node name, then either enumerates that node's children with the next
 * callback or stores text, and returns 1 for names it does not use.
 */
#include "bookfile/KVFXMLInfo.h"

#include "bookfile/Inflate.h"
#include "platform/ByteOrder.h"
#include "platform/WideChar.h"

#include <memory>

namespace {

constexpr int kListBlockSize = 10;

bool Is(const char16_t* name, const char16_t* expected) { return name != nullptr && wcscmp16(name, expected) == 0; }

// The context must have been passed as a CKVFXMLInfo pointer, since the cast back from void*
// adjusts nothing.
CKVFXMLInfo* Self(void* context) { return static_cast<CKVFXMLInfo*>(context); }

} // namespace

CKVFXMLInfo::CKVFXMLInfo()
    : CategoryList(kListBlockSize),
      ClassificationList(kListBlockSize),
      KeywordList(kListBlockSize)
{}

BOOL CKVFXMLInfo::LoadCompressed(const BYTE* block, WORD length)
{
    // The length test comes before LoadLE32, which reads four bytes. A declared size of 1048576
    // passes; 1048577 is refused before anything is inflated.
    if (!block || length < 4 || LoadLE32(block) > kMaxMetadataSize)
        return FALSE;
    DWORD produced = 0;
    std::unique_ptr<BYTE[]> document(InflateToNewBuffer(block, length, &produced));
    if (!document)
        return FALSE;
    return LoadFromMemory(document.get(), produced);
}

BOOL CKVFXMLInfo::Parse() { return EnumChildren(this, OnDocumentChild); }

BOOL CKVFXMLInfo::ParseBookIdOnly() { return SelectSingleNode(u"/Info/BookInfo/BookID", this, OnBookIdNode) != 0; }

void CKVFXMLInfo::ReadTrimmedText(CKVFString& field)
{
    GetText(field);
    field.Trim();
}

void CKVFXMLInfo::ReadTextWithReading(CKVFString& field, CKVFString& reading)
{
    ReadTrimmedText(field);
    GetAttribute(u"reading", reading);
    reading.Trim();
}

// Adds nothing when GetText fails, but a text of blanks alone is added as an empty string.
void CKVFXMLInfo::AppendTrimmedText(CKVFStringList& list)
{
    CKVFString text;
    if (!GetText(text))
        return;
    text.Trim();
    list.AddTail(text);
}

int CKVFXMLInfo::OnDocumentChild(void* context, const char16_t* name, const char16_t*)
{
    if (!Is(name, u"Info"))
        return 1;
    return Self(context)->EnumChildren(context, OnInfoChild);
}

int CKVFXMLInfo::OnInfoChild(void* context, const char16_t* name, const char16_t*)
{
    CKVFXMLInfo* self = Self(context);
    if (Is(name, u"BookInfo"))
        return self->EnumChildren(context, OnBookInfoChild);
    if (Is(name, u"DocInfo"))
        return self->EnumChildren(context, OnDocInfoChild);
    if (Is(name, u"Keyword"))
        return self->EnumChildren(context, OnKeywordChild);
    return 1;
}

// Category and Classification append, so repeated elements keep their document order, and a second
// Parse on the same object would add them again.
int CKVFXMLInfo::OnBookInfoChild(void* context, const char16_t* name, const char16_t*)
{
    CKVFXMLInfo* self = Self(context);
    if (Is(name, u"Title"))
        self->ReadTextWithReading(self->Title, self->TitleReading);
    else if (Is(name, u"Author"))
        self->ReadTextWithReading(self->Author, self->AuthorReading);
    else if (Is(name, u"Publisher"))
        self->ReadTextWithReading(self->Publisher, self->PublisherReading);
    else if (Is(name, u"Label"))
        self->ReadTextWithReading(self->Label, self->LabelReading);
    else if (Is(name, u"BookID"))
        self->ReadTrimmedText(self->BookID);
    else if (Is(name, u"Category"))
        self->AppendTrimmedText(self->CategoryList);
    else if (Is(name, u"Classification"))
        self->AppendTrimmedText(self->ClassificationList);
    else if (Is(name, u"FreeText"))
        self->GetText(self->FreeText);
    return 1;
}

int CKVFXMLInfo::OnDocInfoChild(void* context, const char16_t* name, const char16_t*)
{
    CKVFXMLInfo* self = Self(context);
    if (Is(name, u"Language"))
        self->ReadTrimmedText(self->Language);
    else if (Is(name, u"Creator"))
        self->ReadTrimmedText(self->Creator);
    else if (Is(name, u"CreationDate"))
        self->ReadTrimmedText(self->CreationDate);
    else if (Is(name, u"Producer"))
        self->ReadTrimmedText(self->Producer);
    else if (Is(name, u"Page"))
        self->ReadTrimmedText(self->Page);
    return 1;
}

// The words are text nodes directly under Keyword, so the value passed in is used instead of
// GetText.
int CKVFXMLInfo::OnKeywordChild(void* context, const char16_t* name, const char16_t* value)
{
    if (!Is(name, u"#text"))
        return 1;
    CKVFString keyword(value);
    keyword.Trim();
    Self(context)->KeywordList.AddTail(keyword);
    return 1;
}

int CKVFXMLInfo::OnBookIdNode(void* context, const char16_t* name, const char16_t*)
{
    if (!Is(name, u"BookID"))
        return 0;
    CKVFXMLInfo* self = Self(context);
    // The result is taken before trimming: a text of blanks that GetText accepts counts as found
    // although BookID ends up empty.
    BOOL found = self->GetText(self->BookID);
    self->BookID.Trim();
    return found;
}
