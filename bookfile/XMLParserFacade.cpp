/*
 * Reads a whole stream into memory, turns declared Shift_JIS into UTF-8, lets pugixml build the
 * tree and then serves the tree through one current node. A load must succeed first: m_current is
 * null until then and after a failed parse, and the queries answer FALSE or 0 while it is.
 * EnumChildren and SelectSingleNode both go through CallWithCurrent, which moves the current node
 * for the length of a callback, so GetText and GetAttribute called inside it work on the visited
 * node.
 */
#include "bookfile/XMLParserFacade.h"

#include "platform/TextConv.h"

#include <pugixml.hpp>

#include <cctype>
#include <new>
#include <string>
#include <vector>

namespace {

// Comments stay in the tree as the DOM keeps them (they split text into separate text nodes);
// white space alone is kept when it is an element's only content.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single;

std::string LowerAscii(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The encoding named by the XML declaration at the start of 8-bit text, lower-cased; empty
// when there is no declaration or it names none.
std::string DeclaredEncoding(const std::vector<BYTE>& bytes)
{
    // min keeps the range inside short or empty input. An encoding named beyond the first 200
    // bytes counts as not named.
    const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 200));
    if (head.rfind("<?xml", 0) != 0)
        return {};
    // Without "?>" in the head, end is npos and substr takes the whole head.
    const size_t end = head.find("?>");
    const std::string declaration = head.substr(0, end);
    size_t at = declaration.find("encoding");
    if (at == std::string::npos)
        return {};
    at = declaration.find('=', at);
    if (at == std::string::npos)
        return {};
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string::npos || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    // The value ends at the same kind of quote that opened it. In <?xml version="1.0"
    // encoding="Shift_JIS"?> the quotes are at 29 and 39, so 9 units from 30 are taken and
    // shift_jis is returned.
    const size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string::npos)
        return {};
    return LowerAscii(declaration.substr(at + 1, close - at - 1));
}

bool IsShiftJisName(const std::string& name)
{
    // The match is exact, so the entries must be lower case, as DeclaredEncoding returns its
    // result.
    static const char* const names[] = {"shift_jis",  "shift-jis",   "sjis",  "x-sjis", "ms_kanji",
                                        "csshiftjis", "windows-31j", "cp932", "ms932"};
    for (const char* known : names) {
        if (name == known)
            return true;
    }
    return false;
}

bool HasByteOrderMark(const std::vector<BYTE>& bytes)
{
    if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return true;
    return bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

std::u16string NodeName(const pugi::xml_node& node)
{
    switch (node.type()) {
    case pugi::node_pcdata:
        return u"#text";
    case pugi::node_cdata:
        return u"#cdata-section";
    case pugi::node_comment:
        return u"#comment";
    case pugi::node_document:
        return u"#document";
    default:
        return Utf8ToUtf16(node.name());
    }
}

// The node's value as the DOM gives it: null for elements and the document.
bool NodeValue(const pugi::xml_node& node, std::u16string& out)
{
    switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        out = Utf8ToUtf16(node.value());
        return true;
    default:
        return false;
    }
}

} // namespace

CXMLParserFacade::CXMLParserFacade()
{
    // A failed allocation leaves a null document, which LoadFromStream checks for before each
    // load.
    m_document = new (std::nothrow) pugi::xml_document;
    m_result = m_document ? S_OK : E_FAIL;
}

CXMLParserFacade::~CXMLParserFacade() { delete m_document; }

BOOL CXMLParserFacade::LoadFromMemory(const void* data, DWORD size)
{
    CReadStreamOnMemory stream(data, size);
    return LoadFromStream(&stream);
}

BOOL CXMLParserFacade::LoadFromStream(IStream* stream)
{
    if (m_document == nullptr || stream == nullptr) {
        m_result = E_FAIL;
        return FALSE;
    }
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    for (;;) {
        ULONG read = 0;
        HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
        if (FAILED(hr)) {
            m_result = hr;
            return FALSE;
        }
        // Appended before the end test, because a read that returns S_FALSE can still have
        // delivered bytes.
        bytes.insert(bytes.end(), chunk, chunk + read);
        if (hr == S_FALSE || read == 0)
            break;
    }

    pugi::xml_encoding encoding = pugi::encoding_auto;
    // A byte-order mark outweighs the declaration. After the conversion the text still declares
    // Shift_JIS, so UTF-8 is passed outright rather than left to detection.
    if (!HasByteOrderMark(bytes) && IsShiftJisName(DeclaredEncoding(bytes))) {
        const std::string utf8 = Cp932ToUtf8(std::string(bytes.begin(), bytes.end()));
        bytes.assign(utf8.begin(), utf8.end());
        encoding = pugi::encoding_utf8;
    }

    // load_buffer destroys the old tree, so the old node pointer must go first. It stays null when
    // parsing fails, and a partial tree is not walked.
    m_current = nullptr;
    pugi::xml_parse_result parsed = m_document->load_buffer(bytes.data(), bytes.size(), kParseOptions, encoding);
    if (!parsed) {
        m_result = S_FALSE;
        return FALSE;
    }
    m_result = S_OK;
    m_current = m_document->internal_object();
    return TRUE;
}

BOOL CXMLParserFacade::GetText(CStringX<CStringXTraitsW>& out)
{
    out.Empty();
    if (m_current == nullptr)
        return FALSE;
    BOOL found = FALSE;
    for (pugi::xml_node child : pugi::xml_node(m_current).children()) {
        if (child.type() != pugi::node_pcdata)
            continue;
        // A comment splits text into two children: for ab<!--x-->cd both parts are appended and
        // out becomes abcd.
        out += Utf8ToUtf16(child.value()).c_str();
        found = TRUE;
    }
    return found;
}

BOOL CXMLParserFacade::GetAttribute(const char16_t* name, CStringX<CStringXTraitsW>& out)
{
    out.Empty();
    if (name == nullptr) {
        m_result = E_INVALIDARG;
        return FALSE;
    }
    if (m_current == nullptr)
        return FALSE;
    pugi::xml_attribute attribute = pugi::xml_node(m_current).attribute(Utf16ToUtf8(name).c_str());
    if (!attribute)
        return FALSE;
    // An attribute with an empty value still returns TRUE with out empty; only the return value
    // tells it from a missing one.
    out += Utf8ToUtf16(attribute.value()).c_str();
    return TRUE;
}

int CXMLParserFacade::CallWithCurrent(pugi::xml_node_struct* node, void* context, XMLNodeCallback callback)
{
    pugi::xml_node child(node);
    const std::u16string name = NodeName(child);
    std::u16string value;
    const bool hasValue = NodeValue(child, value);
    // The previous current node comes back also when the callback throws.
    struct Restore {
        pugi::xml_node_struct*& current;
        pugi::xml_node_struct* previous;
        ~Restore() { current = previous; }
    } restore{m_current, m_current};
    m_current = node;
    // Both pointers lead into local strings, so the callback must copy whatever it wants to keep.
    return callback(context, name.c_str(), hasValue ? value.c_str() : nullptr);
}

BOOL CXMLParserFacade::EnumChildren(void* context, XMLNodeCallback callback)
{
    if (m_current == nullptr || callback == nullptr)
        return FALSE;
    for (pugi::xml_node child : pugi::xml_node(m_current).children()) {
        // A callback result of 0 ends the walk with FALSE, the same answer as for no current node.
        // A parent without children gives TRUE.
        if (CallWithCurrent(child.internal_object(), context, callback) == 0)
            return FALSE;
    }
    return TRUE;
}

int CXMLParserFacade::SelectSingleNode(const char16_t* xpath, void* context, XMLNodeCallback callback)
{
    if (m_current == nullptr || xpath == nullptr || callback == nullptr)
        return 0;
    try {
        pugi::xpath_node found = pugi::xml_node(m_current).select_node(Utf16ToUtf8(xpath).c_str());
        // node() is null also when the XPath selects an attribute, so //@id counts as nothing
        // found.
        if (!found.node()) {
            m_result = S_FALSE;
            return 0;
        }
        // Set before the callback, since calls made inside it may leave their own result here.
        m_result = S_OK;
        return CallWithCurrent(found.node().internal_object(), context, callback);
    } catch (const pugi::xpath_exception&) {
        m_result = E_INVALIDARG;
        return 0;
    }
}

std::string XmlEscapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input keeps the & of an inserted entity from being escaped again: a<b&c
    // becomes a&lt;b&amp;c. Apostrophes stay as they are, so an attribute value needs double
    // quotes around it.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}
