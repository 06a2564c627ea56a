/*
 * Exercises an XML reader that works on a current node and hands nodes to C-style callbacks.
 * Loaded parses a document, WithNode makes a chosen element current while a test body runs, and
 * Record notes the nodes it is given. On this base the tests fix what counts as an element's text,
 * how misses clear their output, which encodings load, and that entities are not expanded.
 */
#include "bookfile/XMLParserFacade.h"

#include "platform/TextConv.h"
#include "tests/support/MetadataXml.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

typedef CStringX<CStringXTraitsW> CWide;

std::u16string Str(const CWide& s) { return std::u16string(static_cast<const char16_t*>(s), s.GetLength()); }

struct Visit {
    std::u16string name;
    // Empty when the callback got a null value, which keeps an element apart from a node whose
    // text is "".
    std::optional<std::u16string> value;
};

struct Recorder {
    std::vector<Visit> visits;
    size_t stopAfter = SIZE_MAX;
};

int Record(void* context, const char16_t* name, const char16_t* value)
{
    Recorder* r = static_cast<Recorder*>(context);
    Visit visit{name, std::nullopt};
    // A null value must not reach the assignment, which would read through the pointer.
    if (value)
        visit.value = value;
    r->visits.push_back(visit);
    // Nonzero asks for the next node and 0 stops: with stopAfter at 2, the second visit is
    // recorded and then ends the walk.
    return r->visits.size() < r->stopAfter ? 1 : 0;
}

// Loads the text and makes its root element current.
struct Loaded {
    CXMLParserFacade facade;
    bool ok = false;

    explicit Loaded(const std::vector<BYTE>& bytes)
    {
        ok = facade.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())) != FALSE;
    }
    explicit Loaded(const std::string& text) : Loaded(std::vector<BYTE>(text.begin(), text.end())) {}
};

// Runs body with the first element named by the XPath as the current node.
template <typename Body>
int WithNode(CXMLParserFacade& facade, const char16_t* xpath, Body body)
{
    // The callback is a plain function pointer, so its lambda cannot capture; facade and body
    // travel through the context pointer instead. The holder may live on the stack because the
    // callback runs before SelectSingleNode returns.
    struct Holder {
        CXMLParserFacade* facade;
        Body* body;
    } holder{&facade, &body};
    return facade.SelectSingleNode(xpath, &holder, [](void* context, const char16_t*, const char16_t*) -> int {
        Holder* h = static_cast<Holder*>(context);
        (*h->body)(*h->facade);
        // Nonzero, so a caller can tell a body that ran from the 0 given when nothing matches.
        return 1;
    });
}

} // namespace

TEST(XMLParserFacadeTest, GetTextJoinsOnlyTheTextChildren)
{
    Loaded doc("<r><a> one <b>inner</b>two<!--c--><![CDATA[cdata]]>three </a><e><b>x</b></e></r>");
    ASSERT_TRUE(doc.ok);
    CWide text(u"stale");
    EXPECT_EQ(WithNode(doc.facade, u"/r/a", [&](CXMLParserFacade& f) { EXPECT_TRUE(f.GetText(text)); }), 1);
    // Neither the nested element, the comment nor the CDATA section adds to the text, and the
    // spaces at both ends are kept.
    EXPECT_EQ(Str(text), u" one twothree ");
    WithNode(doc.facade, u"/r/e", [&](CXMLParserFacade& f) { EXPECT_FALSE(f.GetText(text)); });
    // A failed GetText clears the output, so the text of the previous call does not survive.
    EXPECT_EQ(Str(text), u"");
}

TEST(XMLParserFacadeTest, GetAttributeFindsByExactName)
{
    Loaded doc("<r><t reading=\" yomi \" Other=\"x\"/></r>");
    ASSERT_TRUE(doc.ok);
    WithNode(doc.facade, u"/r/t", [](CXMLParserFacade& f) {
        CWide value;
        EXPECT_TRUE(f.GetAttribute(u"reading", value));
        EXPECT_EQ(Str(value), u" yomi ");
        EXPECT_FALSE(f.GetAttribute(u"other", value));
        EXPECT_EQ(Str(value), u"");
        EXPECT_FALSE(f.GetAttribute(nullptr, value));
        // A null name is an error kept in GetResult, beyond the plain FALSE of an attribute that
        // is not there.
        EXPECT_EQ(f.GetResult(), E_INVALIDARG);
    });
}

TEST(XMLParserFacadeTest, EnumChildrenVisitsEveryChildInOrderAndRestoresTheParent)
{
    Loaded doc("<r>a<x/><!--note-->b</r>");
    ASSERT_TRUE(doc.ok);
    WithNode(doc.facade, u"/r", [](CXMLParserFacade& f) {
        Recorder all;
        EXPECT_TRUE(f.EnumChildren(&all, Record));
        ASSERT_EQ(all.visits.size(), 4u);
        EXPECT_EQ(all.visits[0].name, u"#text");
        EXPECT_EQ(all.visits[0].value, u"a");
        EXPECT_EQ(all.visits[1].name, u"x");
        EXPECT_FALSE(all.visits[1].value.has_value());
        EXPECT_EQ(all.visits[2].name, u"#comment");
        EXPECT_EQ(all.visits[3].value, u"b");

        Recorder stopped;
        stopped.stopAfter = 2;
        // FALSE here means that the callback stopped the walk, not that reading failed.
        EXPECT_FALSE(f.EnumChildren(&stopped, Record));
        EXPECT_EQ(stopped.visits.size(), 2u);

        CWide text;
        EXPECT_TRUE(f.GetText(text)); // the parent is current again
        EXPECT_EQ(Str(text), u"ab");
    });
}

TEST(XMLParserFacadeTest, SelectSingleNodeGivesZeroWhenNothingMatches)
{
    Loaded doc("<Info><BookInfo/></Info>");
    ASSERT_TRUE(doc.ok);
    Recorder r;
    EXPECT_EQ(doc.facade.SelectSingleNode(u"/Info/BookInfo/BookID", &r, Record), 0);
    EXPECT_TRUE(r.visits.empty());
    EXPECT_EQ(doc.facade.SelectSingleNode(u"/Info/BookInfo", &r, Record), 1);
    // A malformed XPath gives the same 0 as a path without a match, so the result alone does not
    // tell them apart.
    EXPECT_EQ(doc.facade.SelectSingleNode(u"/Info[", &r, Record), 0);
}

TEST(XMLParserFacadeTest, ReadsEveryEncodingABookMayUse)
{
    const std::string title = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x9C\xAC"; // 日本語の本
    // The declared name is separate from the real encoding: "UTF-16" leaves the byte order to the
    // mark, and "shift-jis" with a hyphen must be taken as Shift_JIS.
    const struct {
        const char* name;
        XmlEncoding encoding;
        const char* declared;
    } cases[] = {
        {"UTF-8", XmlEncoding::Utf8, "UTF-8"},
        {"UTF-8 with a byte-order mark", XmlEncoding::Utf8Bom, "UTF-8"},
        {"UTF-16LE with a byte-order mark", XmlEncoding::Utf16LeBom, "UTF-16"},
        {"UTF-16BE with a byte-order mark", XmlEncoding::Utf16BeBom, "UTF-16"},
        {"declared Shift_JIS", XmlEncoding::ShiftJis, "Shift_JIS"},
        {"declared shift-jis in lower case", XmlEncoding::ShiftJis, "shift-jis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?><t>" + title + "</t>";
        Loaded doc(EncodeXml(text, c.encoding));
        ASSERT_TRUE(doc.ok);
        WithNode(doc.facade, u"/t", [&](CXMLParserFacade& f) {
            CWide out;
            EXPECT_TRUE(f.GetText(out));
            EXPECT_EQ(Str(out), Utf8ToUtf16(title));
        });
    }
}

TEST(XMLParserFacadeTest, NeverLoadsADtdOrAnExternalEntity)
{
    TestFolder folder;
    const std::string secretPath = folder.File("secret.txt");
    // The file really exists, so an expanded entity would show in the text. The DTD does not
    // exist, and the document must load all the same.
    std::ofstream(secretPath) << "SECRET-CONTENT";
    const std::string text = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE t SYSTEM \"file://" +
                             folder.File("missing.dtd") +
                             "\" [\n"
                             "  <!ENTITY xxe SYSTEM \"file://" +
                             secretPath +
                             "\">\n"
                             "  <!ENTITY inner \"expanded\">\n"
                             "]>\n"
                             "<t>a&xxe;b&inner;&amp;</t>";
    Loaded doc(text);
    ASSERT_TRUE(doc.ok);
    WithNode(doc.facade, u"/t", [](CXMLParserFacade& f) {
        CWide out;
        f.GetText(out);
        const std::u16string value = Str(out);
        EXPECT_EQ(value.find(u"SECRET"), std::u16string::npos);
        EXPECT_EQ(value.find(u"expanded"), std::u16string::npos);
        // The ampersand from &amp; must come through; otherwise an empty text would pass the two
        // checks above.
        EXPECT_NE(value.find(u"&"), std::u16string::npos);
    });
}

TEST(XMLParserFacadeTest, RefusesADocumentThatIsNotWellFormed)
{
    // In turn: an unclosed element, no input, no root element, a wrong end tag, and a reference to
    // a lone surrogate in a document that also breaks off.
    const char* const texts[] = {"<Info><BookInfo></Info>", "", "plain text", "<a></b>", "<a>&#xD800;</a"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Braces are needed: with parentheses this line would declare a function named doc.
        Loaded doc{std::string(text)};
        EXPECT_FALSE(doc.ok);
        Recorder r;
        // After a failed load there is no node to walk, and the call must report FALSE.
        EXPECT_FALSE(doc.facade.EnumChildren(&r, Record));
    }
}
