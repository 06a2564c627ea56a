// The book of a page holding every kind of object.
#include "tests/support/RichPageWriter.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTagCodes.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/MediaObjectWriter.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/PagedBookWriter.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFontBuilder.h"

#include <tuple>

namespace {

constexpr WORD kRawPcmSound = 0x23;
constexpr WORD kHorizontal = 0x34;
// Strip gives its block this height and the page's attribute uses it for the header and the
// footer, so block and reserved strip stay equal. The type size in StripText was chosen for a
// strip of 40, so a new value here calls for a look at it too.
constexpr WORD kStripHeight = 40;

// Each method that makes an object first writes the objects it links and returns the id of the
// outermost one, so calls nest: a block can take the result of Text directly. The builder is
// declared before the page writer because the page writer's initializer uses it.
struct Writer {
    BookBuilder& builder;
    PagedBookWriter pages{builder};

    // Ends the object and files its bytes under the id it was made with. All tags and the stream
    // must be set before this call; the returned id is what a parent links.
    DWORD Add(ObjectWriter& object)
    {
        builder.AddObject(object.id(), object.End());
        return object.id();
    }
    // Takes a new id as soon as the object is begun, so the id is settled before the object is
    // filled. Objects whose id was handed out earlier are built with ObjectWriter directly
    // instead.
    ObjectWriter Object(WORD type) { return ObjectWriter(pages.Unused(), type); }

    DWORD Text(const std::u16string& text) { return pages.Text(TagWriter().Chars(text).bytes()); }

    // A picture of the landscape at its pixel size.
    DWORD Picture(int width, int height)
    {
        ObjectWriter stream = Object(KVF_TYPE_IMAGE_STREAM);
        stream.Stream(LandscapeBmp(width, height));
        // Four 16-bit zeros, 8 bytes in all, so the source rectangle does not depend on the width
        // and height passed in.
        Bytes whole;
        for (int i = 0; i < 4; ++i)
            AppendLE16(whole, 0);
        ObjectWriter image = Object(KVF_TYPE_IMAGE);
        image.Tag(KVF_TAG_IMAGE_SOURCE_RECT, whole).Tag(KVF_TAG_DATA_OBJECT, Add(stream));
        return Add(image);
    }

    // A sound of a tenth of a second of silent 8 kHz 8-bit PCM that the page does not wait for.
    DWORD Sound()
    {
        // A tenth of 8000 samples a second is 800. At one byte a sample the same number serves as
        // the byte length written in the sound's header.
        constexpr DWORD kSamples = 800;
        Bytes content;
        // The fields before the samples are little-endian and take 2 + 4 + 4 + 2 + 2 + 4 = 18
        // bytes, so the whole stream is 818 bytes long.
        AppendLE16(content, 1);
        AppendLE32(content, 8000);
        AppendLE32(content, 8000);
        AppendLE16(content, 1);
        AppendLE16(content, 8);
        AppendLE32(content, kSamples);
        // Unsigned 8-bit PCM has its middle level at 0x80; bytes of 0 would be the lowest level,
        // not silence.
        content.insert(content.end(), kSamples, 0x80);
        ObjectWriter data = Object(KVF_TYPE_SOUND_DATA);
        data.Stream(content, kRawPcmSound);
        ObjectWriter sound = Object(KVF_TYPE_SOUND);
        sound.Tag(KVF_TAG_DATA_OBJECT, Add(data)).Tag(KVF_TAG_SOUND_REPEAT, 1).Tag(KVF_TAG_SOUND_NO_WAIT, 1);
        return Add(sound);
    }

    // A text in a size a strip of 40 holds, its one line flush with the strip's start.
    DWORD StripText(const std::u16string& text)
    {
        ObjectWriter object = Object(KVF_TYPE_TEXT);
        object.Tag(KVF_TAG_FONT_SIZE, 120)
            .Tag(KVF_TAG_BASELINE_SKIP, 150)
            .Tag(KVF_TAG_PAR_INDENT, 0)
            .Stream(TagWriter().Chars(text).bytes());
        return Add(object);
    }

    // A header or footer linking a block of horizontal text as wide as the page and as high as
    // the strip the page's attribute gives it.
    DWORD Strip(WORD type, const std::u16string& text)
    {
        // Ids are taken in the order block, text, panel, but the objects are added from the inside
        // out: text, block, panel.
        ObjectWriter block = Object(KVF_TYPE_BLOCK);
        block.Tag(KVF_TAG_DIRECTION, kHorizontal)
            .Tag(KVF_TAG_BLOCK_WIDTH, 600)
            .Tag(KVF_TAG_BLOCK_HEIGHT, kStripHeight)
            .Tag(KVF_TAG_RULE_CODE, 0x22)
            .Tag(KVF_TAG_HEAD_MARGIN, 0)
            .Tag(KVF_TAG_SIDE_MARGIN, 0)
            .Tag(KVF_TAG_FOOT_MARGIN, 0)
            .Stream(BlockContentStream(StripText(text)));
        ObjectWriter panel = Object(type);
        panel.Tag(KVF_TAG_DIRECTION, kHorizontal).Stream(BlockContentStream(Add(block)));
        return Add(panel);
    }

    // Mini pages and canvases have tag codes of their own for width and height, so the caller
    // passes the codes along with the values. Objects linked from the stream have already been
    // added by then, as their ids are part of it.
    DWORD Sized(WORD type, WORD widthTag, WORD width, WORD heightTag, WORD height, const TagWriter& stream)
    {
        ObjectWriter object = Object(type);
        object.Tag(widthTag, width).Tag(heightTag, height).Stream(stream.bytes());
        return Add(object);
    }
};

// The 8-byte parameter of a put-position tag: x and y in two bytes each, then the object id in
// four. Placed(150, 20, id) begins 96 00 14 00, followed by the id, low byte first.
Bytes Placed(WORD x, WORD y, DWORD id)
{
    Bytes parameter;
    AppendLE16(parameter, x);
    AppendLE16(parameter, y);
    AppendLE32(parameter, id);
    return parameter;
}

// Eight bytes: the page's id and a second 32-bit field left at 0.
Bytes JumpParameter(DWORD page)
{
    Bytes parameter;
    AppendLE32(parameter, page);
    AppendLE32(parameter, 0);
    return parameter;
}

// Six bytes: a 16-bit zero comes first, so the id starts at offset 2 and not at 0 as in
// JumpParameter.
Bytes ShowParameter(DWORD object)
{
    Bytes parameter;
    AppendLE16(parameter, 0);
    AppendLE32(parameter, object);
    return parameter;
}

} // namespace

// Builds from the leaves up, noting in the result the ids a test will want, and writes the two
// pages, the book attribute and the page tree last, when the ids they name are known. The objects
// for the faults come just before the pages, because the first page's list of links must be
// complete when the page is written.
RichPageBook WriteRichPageBook(BookBuilder& builder, bool withFaults)
{
    Writer w{builder};
    RichPageBook book;

    // The second page first, so that the button can jump to it.
    const DWORD secondBlock = w.pages.Block(w.Text(u"二頁目の本文。"));
    // Reserved now and used by the button's jump below; the page object itself is written under
    // this id in the loop near the end.
    const DWORD secondPageId = w.pages.Unused();

    // The running head and the folio, each set across a strip of the page's width.
    book.header = w.Strip(KVF_TYPE_HEADER, u"柱の見出し");
    book.footer = w.Strip(KVF_TYPE_FOOTER, u"一");
    ObjectWriter attribute = w.Object(KVF_TYPE_PAGE_ATR);
    attribute.Tag(KVF_TAG_TEXT_HEIGHT, 640)
        .Tag(KVF_TAG_HEADER_HEIGHT, kStripHeight)
        .Tag(KVF_TAG_HEADER_GAP, 10)
        .Tag(KVF_TAG_FOOTER_OFFSET, 40)
        .Tag(KVF_TAG_FOOTER_HEIGHT, kStripHeight);
    // Odd and even pages name the same strip, so the first page shows it whichever side it counts
    // as.
    for (WORD tag : {KVF_TAG_ODD_HEADER, KVF_TAG_EVEN_HEADER})
        attribute.Tag(tag, book.header);
    for (WORD tag : {KVF_TAG_ODD_FOOTER, KVF_TAG_EVEN_FOOTER})
        attribute.Tag(tag, book.footer);
    // Linked from the first page alone; the second page gets no attribute object.
    const DWORD attributeId = w.Add(attribute);

    const DWORD opening = w.pages.Block(w.Text(u"豊かな頁の始まり。"));

    book.miniPage = w.Sized(KVF_TYPE_MINI_PAGE, KVF_TAG_MINI_PAGE_WIDTH, 200, KVF_TAG_MINI_PAGE_HEIGHT, 120,
                            TagWriter().Tag(KVF_TAG_LINK, w.pages.Block(w.Text(u"小さな頁"))));

    book.picture = w.Picture(120, 80);
    // Two calls make two separate objects with equal content. A braced list is evaluated from left
    // to right, so sounds[0] is the one written first.
    book.sounds = {w.Sound(), w.Sound()};
    TagWriter canvasStream;
    // The sounds are placed by their own ids, the picture through a block. The canvas stream
    // therefore names that block, and book.picture is the id of the image inside it.
    canvasStream.Tag(KVF_TAG_PUT_POSITION, Placed(0, 0, book.sounds[0]))
        .Tag(KVF_TAG_PUT_POSITION, Placed(150, 20, book.sounds[1]))
        .Tag(KVF_TAG_PUT_POSITION, Placed(20, 40, w.pages.Block(book.picture)));
    book.canvas = w.Sized(KVF_TYPE_CANVAS, KVF_TAG_CANVAS_WIDTH, 200, KVF_TAG_CANVAS_HEIGHT, 160, canvasStream);

    // Two linked members of a block list; ids are handed out before the members are written.
    const DWORD firstText = w.Text(u"一つ目の組");
    const DWORD secondText = w.Text(u"二つ目の組");
    book.firstListMember = w.pages.Unused();
    book.secondListMember = w.pages.Unused();
    // A 0 marks the end of the list on either side: the first member has previous 0, the second
    // has next 0. The zeros are spelled DWORD{0} because both tuples must have the same type for
    // the braced list to compile.
    for (const auto& [id, previous, next, text] :
         {std::tuple{book.firstListMember, DWORD{0}, book.secondListMember, firstText},
          std::tuple{book.secondListMember, book.firstListMember, DWORD{0}, secondText}}) {
        ObjectWriter member(id, KVF_TYPE_BLOCK_LIST);
        member.Tag(KVF_TAG_BLOCK_WIDTH, 120)
            .Tag(KVF_TAG_BLOCK_HEIGHT, 300)
            .Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, previous)
            .Tag(KVF_TAG_NEXT_BLOCK_LIST, next)
            .Stream(BlockContentStream(text));
        w.Add(member);
    }

    ObjectWriter window = w.Object(KVF_TYPE_WINDOW);
    window.Tag(KVF_TAG_WINDOW_WIDTH, 300)
        .Tag(KVF_TAG_WINDOW_HEIGHT, 200)
        .Stream(TagWriter().Tag(KVF_TAG_LINK, w.pages.Block(w.Text(u"窓の中の文"))).bytes());
    book.window = w.Add(window);
    ObjectWriter popup = w.Object(KVF_TYPE_POPUP_WIN);
    // The page links this same window directly as well, so the window is reached by two paths.
    popup.Tag(KVF_TAG_LINK, book.window);
    book.popup = w.Add(popup);

    // A button whose four states each show a picture, with every kind of command among them.
    const DWORD statePicture = w.Picture(60, 40);
    ObjectWriter button = w.Object(KVF_TYPE_BUTTON);
    // The link and commands of a state belong between its open and close codes, so the order of
    // the calls in this loop matters. All four states share one picture object.
    for (int state = 0; state < 4; ++state) {
        button.Tag(ButtonStateOpenCode(state)).Tag(KVF_TAG_LINK, statePicture);
        if (state == 0)
            button.Tag(KVF_TAG_COMMAND_JUMP, JumpParameter(secondPageId));
        if (state == 1)
            button.TwoTexts(0, u"note.txt", u"");
        if (state == 2)
            button.Tag(KVF_TAG_COMMAND_SHOW_OBJECT, ShowParameter(book.popup)).Tag(KVF_TAG_SOUND_STOP);
        if (state == 3)
            button.Tag(KVF_TAG_COMMAND_CLOSE_POPUP);
        button.Tag(ButtonStateCloseCode(state));
    }
    book.button = w.Add(button);
    // The button stands in a block of its own after a text that holds a range of it.
    const DWORD buttonText = w.pages.Text(TagWriter()
                                              .Chars(u"釦の前。")
                                              .Tag(KVF_TAG_BUTTON_BEGIN, book.button)
                                              .Chars(u"押す")
                                              .Tag(KVF_TAG_BUTTON_END)
                                              .Chars(u"。")
                                              .bytes());
    const DWORD buttonTextBlock = w.pages.Block(buttonText);
    const DWORD buttonBlock = w.pages.Block(book.button);

    TestFontDescription face;
    face.family = u"RichFace";
    // The ink runs from 100 to 900 across and from the baseline up to 800. With the default
    // advance of 1000 that leaves 100 units free on each side.
    face.glyphs = {{u'字', 100, 0, 900, 800}};
    const std::vector<uint8_t> fontData = BuildTestFont(face);
    ObjectWriter font = w.Object(KVF_TYPE_FONT);
    // The face name comes from the same description as the font's name table, so the object and
    // the font data agree on the family.
    font.CountedText(KVF_TAG_FONT_FACE, face.family)
        .Stream(Bytes(fontData.begin(), fontData.end()), KVF_STREAM_COMPRESSED);
    book.font = w.Add(font);

    ObjectWriter simple = w.Object(KVF_TYPE_SIMPLE_TEXT);
    simple.Stream(TagWriter().Chars(u"簡素な文").bytes());
    book.simpleText = w.Add(simple);
    const DWORD simpleBlock = w.pages.Block(book.simpleText);

    // The order here is the order of the links in the page's stream. The picture and the sounds
    // are absent because the canvas places them, and the header and footer because the attribute
    // names them.
    std::vector<DWORD> firstContents = {
        opening,         book.miniPage, book.canvas, book.firstListMember, book.secondListMember,
        buttonTextBlock, buttonBlock,   book.window, book.popup,           book.font,
        simpleBlock};
    if (withFaults) {
        // The block links its own id, so the id has to be taken before the block's stream can be
        // built.
        book.selfLinkingBlock = w.pages.Unused();
        ObjectWriter looping(book.selfLinkingBlock, KVF_TYPE_BLOCK);
        looping.Stream(BlockContentStream(book.selfLinkingBlock));
        w.Add(looping);
        book.bareText = w.Text(u"宙に浮く文");
        // The second position counts the element inserted here: the list becomes opening,
        // self-linking block, mini page, bare text, canvas and so on.
        firstContents.insert(firstContents.begin() + 1, book.selfLinkingBlock);
        firstContents.insert(firstContents.begin() + 3, book.bareText);
    }
    book.page = w.pages.Unused();
    book.secondPage = secondPageId;
    // The tuple copies the list of contents, so changes to firstContents must come before this
    // loop.
    for (const auto& [id, attributeLink, contents] :
         {std::tuple{book.page, attributeId, firstContents},
          std::tuple{book.secondPage, DWORD{0}, std::vector<DWORD>{secondBlock}}}) {
        TagWriter stream;
        for (DWORD linked : contents)
            stream.Tag(KVF_TAG_LINK, linked);
        ObjectWriter page(id, KVF_TYPE_PAGE);
        page.Tag(KVF_TAG_PARENT_PAGE_TREE, PagedBookWriter::kPageTreeId);
        // The link to the attribute is a tag of the page object itself, while the links to the
        // contents go into its stream under the same tag code.
        if (attributeLink != 0)
            page.Tag(KVF_TAG_LINK, attributeLink);
        page.Stream(stream.bytes());
        w.Add(page);
    }
    // The root and the tree are written here under their fixed ids, without a call to the page
    // writer's Finish, and the root also names the embedded font.
    ObjectWriter root(PagedBookWriter::kRootId, KVF_TYPE_BOOK_ATR);
    root.Tag(KVF_TAG_PAGE_TREE, PagedBookWriter::kPageTreeId).Tag(KVF_TAG_EMBEDDED_FONT, book.font);
    w.Add(root);
    ObjectWriter tree(PagedBookWriter::kPageTreeId, KVF_TYPE_PAGE_TREE);
    // The list puts the first page first although the id of the second was handed out earlier, so
    // order in the book must be read from here and not from the ids.
    tree.IdList(KVF_TAG_PAGE_LIST, {book.page, book.secondPage});
    w.Add(tree);
    builder.fileHeader.rootObjectId = PagedBookWriter::kRootId;
    return book;
}
