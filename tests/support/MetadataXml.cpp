/*
 * Builds a test book's metadata document in two steps that share no state. MetadataToXml composes
 * UTF-8 text whose declaration names the target encoding, and EncodeXml then converts that text to
 * the target bytes. MetadataToBytes hands one encoding to both steps, so declaration and bytes
 * agree; calling EncodeXml directly lets a test pair them differently.
 */
#include "tests/support/MetadataXml.h"

#include "bookfile/XMLParserFacade.h"
#include "platform/ByteOrder.h"
#include "platform/TextConv.h"

#include <stdexcept>

namespace {

const char* DeclaredName(XmlEncoding encoding)
{
    switch (encoding) {
    case XmlEncoding::Utf8:
    case XmlEncoding::Utf8Bom:
        return "UTF-8";
    case XmlEncoding::Utf16LeBom:
    case XmlEncoding::Utf16BeBom:
        return "UTF-16";
    case XmlEncoding::ShiftJis:
        return "Shift_JIS";
    }
    // Reached only for a value outside the enumerators, since each of them returns inside the
    // switch.
    return "UTF-8";
}

std::string Escape(const std::string& text) { return XmlEscapeText(text); }

void Element(std::string& out, const char* name, const std::string& text, const std::string& reading = {},
             bool always = false)
{
    // A reading without a text still writes the element, with the reading as attribute and an
    // empty body. With always set, an empty element is written too.
    if (text.empty() && reading.empty() && !always)
        return;
    out += "    <";
    out += name;
    if (!reading.empty()) {
        out += " reading=\"";
        out += Escape(reading);
        out += '"';
    }
    out += '>';
    out += Escape(text);
    out += "</";
    out += name;
    out += ">\n";
}

} // namespace

std::string MetadataToXml(const BookMetadata& m, XmlEncoding encoding)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"";
    out += DeclaredName(encoding);
    out += "\"?>\n<Info>\n  <BookInfo>\n";
    Element(out, "Title", m.title, m.titleReading);
    Element(out, "Author", m.author, m.authorReading);
    Element(out, "Publisher", m.publisher, m.publisherReading);
    Element(out, "Label", m.label, m.labelReading);
    // List entries are written even when empty, so the number of elements matches the number of
    // entries.
    for (const std::string& category : m.categories)
        Element(out, "Category", category, {}, true);
    for (const std::string& classification : m.classifications)
        Element(out, "Classification", classification, {}, true);
    Element(out, "FreeText", m.freeText);
    Element(out, "BookID", m.bookId, {}, true);
    out += "  </BookInfo>\n  <DocInfo>\n";
    Element(out, "Language", m.language);
    Element(out, "Creator", m.creator);
    Element(out, "CreationDate", m.creationDate);
    Element(out, "Producer", m.producer);
    Element(out, "Page", m.page);
    out += "  </DocInfo>\n";
    if (!m.keywords.empty()) {
        out += "  <Keyword>";
        for (size_t i = 0; i < m.keywords.size(); ++i) {
            // The comment splits the element's content into separate text runs: keywords "a" and
            // "b" become a<!-- -->b. A single keyword gets no separator.
            if (i > 0)
                out += "<!-- -->";
            out += Escape(m.keywords[i]);
        }
        out += "</Keyword>\n";
    }
    out += "</Info>\n";
    return out;
}

std::vector<BYTE> EncodeXml(const std::string& utf8Text, XmlEncoding encoding)
{
    std::vector<BYTE> out;
    switch (encoding) {
    case XmlEncoding::Utf8:
        out.assign(utf8Text.begin(), utf8Text.end());
        break;
    case XmlEncoding::Utf8Bom:
        out.reserve(3 + utf8Text.size());
        out.push_back(0xEF);
        out.push_back(0xBB);
        out.push_back(0xBF);
        out.insert(out.end(), utf8Text.begin(), utf8Text.end());
        break;
    case XmlEncoding::Utf16LeBom:
    case XmlEncoding::Utf16BeBom: {
        const bool little = encoding == XmlEncoding::Utf16LeBom;
        // The mark is written byte by byte, FF FE for little-endian and FE FF for big-endian, and
        // must match the order used for the units below. A character outside the basic plane
        // arrives as two units; each is byte-swapped on its own and the pair keeps its order.
        out.push_back(little ? 0xFF : 0xFE);
        out.push_back(little ? 0xFE : 0xFF);
        for (char16_t unit : Utf8ToUtf16(utf8Text))
            little ? AppendLE16(out, unit) : AppendBE16(out, unit);
        break;
    }
    case XmlEncoding::ShiftJis: {
        std::string sjis = Utf8ToCp932(utf8Text);
        out.assign(sjis.begin(), sjis.end());
        break;
    }
    }
    return out;
}

std::vector<BYTE> MetadataToBytes(const BookMetadata& metadata, XmlEncoding encoding)
{
    return EncodeXml(MetadataToXml(metadata, encoding), encoding);
}
