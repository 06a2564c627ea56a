// A book's metadata: the metadata XML of the book header, inflated, parsed and walked into plain
// fields that stay with the book header while the book is open.
#pragma once

#include "bookfile/StringX.h"
#include "bookfile/XMLParserFacade.h"
#include "platform/Collections.h"

typedef CStringX<CStringXTraitsW> CKVFString;
typedef CList<CKVFString, CKVFString&> CKVFStringList;

// The largest metadata document that is inflated and parsed; real documents take a few kilobytes.
constexpr DWORD kMaxMetadataSize = 1u << 20;

class CKVFXMLInfo : public CXMLParserFacade {
public:
    CKVFXMLInfo();

    // Inflates the block (a u32 size followed by a zlib stream) and loads the document from
    // the bytes inflating produced; FALSE when either fails or the size is over kMaxMetadataSize.
    BOOL LoadCompressed(const BYTE* block, WORD length);
    // Walks the whole document into the fields; FALSE when the walk fails.
    BOOL Parse();
    // Fills BookID alone from /Info/BookInfo/BookID; FALSE when it is missing or has no text.
    BOOL ParseBookIdOnly();

    // Texts as the XML gives them, trimmed at both ends (FreeText excepted).
    CKVFString Title;
    CKVFString TitleReading;
    CKVFString Author;
    CKVFString AuthorReading;
    CKVFString Publisher;
    CKVFString PublisherReading;
    CKVFString Label;
    CKVFString LabelReading;
    CKVFStringList CategoryList;
    CKVFStringList ClassificationList;
    CKVFString FreeText;
    CKVFString BookID;
    CKVFString Language;
    CKVFString Creator;
    CKVFString CreationDate;
    CKVFString Producer;
    CKVFString Page;
    CKVFStringList KeywordList;

private:
    static int OnDocumentChild(void* context, const char16_t* name, const char16_t* value);
    static int OnInfoChild(void* context, const char16_t* name, const char16_t* value);
    static int OnBookInfoChild(void* context, const char16_t* name, const char16_t* value);
    static int OnDocInfoChild(void* context, const char16_t* name, const char16_t* value);
    static int OnKeywordChild(void* context, const char16_t* name, const char16_t* value);
    static int OnBookIdNode(void* context, const char16_t* name, const char16_t* value);

    void ReadTrimmedText(CKVFString& field);
    void ReadTextWithReading(CKVFString& field, CKVFString& reading);
    void AppendTrimmedText(CKVFStringList& list);
};
