// The sample book: text pages with ruby, picture pages and two-column pages.
#include "tests/support/SampleBookWriter.h"

#include "bookfile/KVFTagCodes.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <string>

namespace {

// A sentence in up to four pieces. The ruby is read only when the base is not null, but before and
// after are written for each sentence, so an unused one must be an empty string and not null.
struct Sentence {
    const char16_t* before;
    const char16_t* base; // null: no ruby
    const char16_t* ruby;
    const char16_t* after;
};

// Sentences of a quiet country story; words with readings carry ruby.
const Sentence kSentences[] = {
    {u"朝の", u"霧", u"きり", u"が川面を渡り、村の家々はまだ眠っていた。"},
    {u"少年は", u"縁側", u"えんがわ", u"に腰を下ろして、遠い山の稜線を眺めた。"},
    {u"祖母の声が台所から聞こえ、味噌汁の香りが漂ってくる。", nullptr, nullptr, u""},
    {u"「今日は", u"町", u"まち", u"へ行くのかい」と祖母は尋ねた。"},
    {u"少年は黙って頷き、草履の鼻緒を確かめた。", nullptr, nullptr, u""},
    {u"道端の", u"紫陽花", u"あじさい", u"は、雨を待つように青く咲いていた。"},
    {u"峠を越えると、海がきらきらと光って見える。", nullptr, nullptr, u""},
    {u"その眺めを、少年は", u"生涯", u"しょうがい", u"忘れなかった。"},
    {u"汽車の汽笛が谷間に響き、鳥たちが一斉に飛び立った。", nullptr, nullptr, u""},
    {u"風は冷たく、けれども空はどこまでも", u"澄", u"す", u"んでいた。"},
};
// Counted from the table, so a new sentence needs no other edit, though it changes the text of the
// generated books.
constexpr int kSentenceCount = sizeof kSentences / sizeof kSentences[0];

// The text stream of `count` sentences from `first` on, with their ruby.
Bytes Sentences(int first, int count)
{
    TagWriter stream;
    for (int i = 0; i < count; ++i) {
        // The index wraps round the table of ten: 12 sentences from 7 on are 7, 8, 9, 0 to 6, and
        // then 7 and 8 again.
        const Sentence& s = kSentences[(first + i) % kSentenceCount];
        stream.Chars(s.before);
        if (s.base != nullptr) {
            // The base tag follows the base characters, whereas the text tag precedes the ruby
            // characters; the ruby pair sits inside the group pair.
            stream.Tag(KVF_TAG_RUBY_GROUP_BEGIN).Tag(KVF_TAG_RUBY_BEGIN).Chars(s.base).Tag(KVF_TAG_RUBY_BASE);
            stream.Tag(KVF_TAG_RUBY_TEXT).Chars(s.ruby).Tag(KVF_TAG_RUBY_END).Tag(KVF_TAG_RUBY_GROUP_END);
        }
        stream.Chars(s.after);
    }
    return stream.bytes();
}

} // namespace

Bytes LandscapeBmp(int width, int height)
{
    // BMP rows are padded to a multiple of 4 bytes. A width of 50 needs 150 bytes and gets (150 +
    // 3) & ~3 = 152, so two zeros follow each row.
    const int rowBytes = (width * 3 + 3) & ~3;
    const DWORD imageSize = static_cast<DWORD>(rowBytes * height);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels written below.
    AppendLE32(out, 54 + imageSize);
    AppendLE32(out, 0);
    AppendLE32(out, 54);
    AppendLE32(out, 40);
    AppendLE32(out, static_cast<DWORD>(width));
    // A positive height tells readers that the bottom row comes first.
    AppendLE32(out, static_cast<DWORD>(height));
    AppendLE16(out, 1);
    AppendLE16(out, 24);
    AppendLE32(out, 0);
    AppendLE32(out, imageSize);
    // 2835 pixels per metre is about 72 per inch.
    AppendLE32(out, 2835);
    AppendLE32(out, 2835);
    AppendLE32(out, 0);
    AppendLE32(out, 0);
    for (int row = 0; row < height; ++row) {
        // The loop runs in file order, while y counts from the top of the picture: row 0 is y =
        // height - 1.
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const int dx = x - width / 2;
            // A parabola in whole numbers. At 240 by 160 the middle column gives 80 - 14400 / 480
            // = 50 and the left edge gives 80, so the hill rises 30 rows above half height.
            const bool hill = y > height / 2 - (width * width / 4 - dx * dx) / (width * 2);
            const bool field = y > height * 3 / 4;
            BYTE r = 0x87, g = 0xCE, b = 0xEB;
            // The field is tested first and so covers the foot of the hill.
            if (field) {
                r = 0x6B, g = 0x8E, b = 0x23;
            } else if (hill) {
                r = 0x22, g = 0x6B, b = 0x3A;
            }
            // BMP stores the colours as blue, green, red.
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

// The last digit of the index decides: 4, 14 and 24 are pictures, 7, 17 and 27 have two columns.
SamplePageKind SamplePageKindAt(int index)
{
    switch (index % 10) {
    case 4:
        return SamplePageKind::Picture;
    case 7:
        return SamplePageKind::TwoColumns;
    default:
        return SamplePageKind::Text;
    }
}

// The image is written once and shared by the picture pages, so it is in the book even when
// pageCount is 0. Finish comes after the last page.
SampleBook WriteSampleBook(BookBuilder& builder, int pageCount)
{
    PagedBookWriter writer(builder);
    SampleBook book;

    const DWORD streamId = writer.Unused();
    ObjectWriter stream(streamId, KVF_TYPE_IMAGE_STREAM);
    stream.Stream(LandscapeBmp(240, 160));
    builder.AddObject(streamId, stream.End());
    const DWORD imageId = writer.Unused();
    ObjectWriter image(imageId, KVF_TYPE_IMAGE);
    Bytes whole;
    for (int i = 0; i < 4; ++i)
        AppendLE16(whole, 0);
    image.Tag(KVF_TAG_IMAGE_SOURCE_RECT, whole).Tag(KVF_TAG_DATA_OBJECT, streamId);
    builder.AddObject(imageId, image.End());

    for (int i = 0; i < pageCount; ++i) {
        const SamplePageKind kind = SamplePageKindAt(i);
        DWORD page = 0;
        if (kind == SamplePageKind::Picture) {
            const DWORD picture = writer.Block(imageId);
            const DWORD caption = writer.TextBlock(Sentences(i, 2));
            page = writer.Page({picture, caption});
        } else if (kind == SamplePageKind::TwoColumns) {
            // The column tags belong to the text object itself, so it is built by hand here and
            // not through TextBlock.
            const DWORD textId = writer.Unused();
            ObjectWriter text(textId, KVF_TYPE_TEXT);
            text.Tag(KVF_TAG_COLUMN_COUNT, 2).Tag(KVF_TAG_COLUMN_GAP, 200);
            text.Stream(Sentences(i, 12));
            builder.AddObject(textId, text.End());
            page = writer.Page({writer.Block(textId)});
        } else {
            // Each page starts one sentence later than the page before: page 0 has sentences 0 to
            // 5, page 1 has 1 to 6.
            page = writer.Page({writer.TextBlock(Sentences(i, 6))});
        }
        // Both lists grow together, so pages[i] and kinds[i] describe the same page.
        book.pages.push_back(page);
        book.kinds.push_back(kind);
    }
    writer.Finish();
    return book;
}
