// A thin wrapper of one XML document with a current node and the operations the metadata walk
// uses on it. Names and texts come out in UTF-16, as the book's metadata is kept.
//
// The document comes from a book, that is from outside: it is parsed without loading any DTD or
// external entity and without network access; a DOCTYPE is skipped, and entity references other
// than the five predefined ones and character references stay as written. The encoding may be
// UTF-8, UTF-16 or UTF-8 with a byte-order mark, or a declared Shift_JIS.
#pragma once

#include "bookfile/ReadStreamOnMemory.h"
#include "bookfile/StringX.h"
#include "platform/Types.h"

#include <string>
#include <string_view>

namespace pugi {
class xml_document;
struct xml_node_struct;
}

// Called for a node: its name ("#text" for a text node, "#comment" for a comment) and its value
// (null for an element). 0 stops the walk that called it.
typedef int (*XMLNodeCallback)(void* context, const char16_t* name, const char16_t* value);

class CXMLParserFacade {
public:
    CXMLParserFacade();
    virtual ~CXMLParserFacade();
    CXMLParserFacade(const CXMLParserFacade&) = delete;
    CXMLParserFacade& operator=(const CXMLParserFacade&) = delete;

    // The result of the last document call; S_OK once the document exists.
    HRESULT GetResult() const { return m_result; }

    BOOL LoadFromMemory(const void* data, DWORD size);
    // Reads the stream to its end and parses it; on success the document is the current node.
    BOOL LoadFromStream(IStream* stream);

    // out := the values of the current node's text children, in order (element children,
    // comments and CDATA sections add nothing); TRUE when at least one text child had a value.
    BOOL GetText(CStringX<CStringXTraitsW>& out);
    // out := the value of the current node's attribute of that name; TRUE when found.
    BOOL GetAttribute(const char16_t* name, CStringX<CStringXTraitsW>& out);
    // Makes each child of the current node current in turn and calls the callback; afterwards
    // the current node is the parent again. TRUE when every child was visited.
    BOOL EnumChildren(void* context, XMLNodeCallback callback);
    // Runs the callback with the first node the XPath finds from the current node as current;
    // the callback's result, 0 when nothing is found.
    int SelectSingleNode(const char16_t* xpath, void* context, XMLNodeCallback callback);

protected:
    HRESULT m_result = E_FAIL;

private:
    int CallWithCurrent(pugi::xml_node_struct* node, void* context, XMLNodeCallback callback);

    pugi::xml_document* m_document = nullptr;
    pugi::xml_node_struct* m_current = nullptr;
};

// The text with &, <, > and " replaced by their entities, for an element's text or an attribute
// value. Byte by byte: in UTF-8 and in Shift_JIS no byte of a multibyte character is one of them.
std::string XmlEscapeText(std::string_view text);
