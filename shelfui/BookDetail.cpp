/*
 * Turns one shelf record into the texts of the details page. FillBookDetail drops the old texts,
 * then builds new ones from the record, the category name and the shelf index. The getters point
 * into these strings, so a pointer is good only until the next fill or Clear.
 */
#include "shelfui/BookDetail.h"

#include "shelfui/BookTexts.h"

#include "platform/TextConv.h"

#include <cstring>

namespace {

std::u16string Units(const WCHAR* units, WORD bytes)
{
    // Lengths are in bytes: 14 bytes make 7 units.
    return units ? std::u16string(units, bytes / 2) : std::u16string();
}

} // namespace

void CBookDetail::FillBookDetail(const tag_MgrContentsTbl* record, const CString& categoryName, int shelfIndex)
{
    Clear();
    m_category = Utf8ToUtf16(categoryName.str());
    m_title = Units(record->title, record->titleLength);
    // The publisher and the author stay UTF-16 throughout, so the details keep every character
    // the rows show.
    m_publisher = u"出版社：" + Units(record->publisher, record->publisherLength);
    // Less than one unit leaves the author null, while an empty publisher still gets its label.
    if (record->author && record->authorLength >= 2)
        m_author = u"著者：" + Units(record->author, record->authorLength);
    m_shelf = shelfIndex == 0 ? u"本棚：内蔵本棚" : u"本棚：Flashpod本棚";
    if (record->lastRead != 0)
        m_lastRead = FormatLocalDate(record->lastRead);
    else
        m_lastRead = IsBookRecord(*record) ? u"未読" : u"----/--/--";
    m_size = FormatSizeText(record->fileSize);
    // Reads at most 10 characters, as the field may lack a terminator: 2004-01-30 becomes
    // 2004/01/30.
    std::string date(record->creationDate, strnlen(record->creationDate, 10));
    for (char& c : date)
        if (c == '-')
            c = '/';
    m_creationDate = Cp932ToUtf16(date);
}

void CBookDetail::Clear()
{
    for (OwnedText* text :
         {&m_creationDate, &m_lastRead, &m_category, &m_title, &m_publisher, &m_size, &m_shelf, &m_author})
        text->reset();
}
