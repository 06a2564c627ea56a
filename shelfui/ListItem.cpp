/*
 * Prepares the display texts of book and bookmark rows once, in the constructors, from the records
 * they are given. Later reads such as GetSecondColumnText pick among the prepared strings.
 */
#include "shelfui/ListItem.h"

#include "shelfui/BookTexts.h"

#include "shelf/BookmarkHistoryFile.h"

namespace {

std::u16string CopyUnits(const WCHAR* units, WORD bytes)
{
    // Lengths are in bytes, two per UTF-16 unit: 10 bytes give 5 units, and an odd last byte is
    // dropped.
    return units ? std::u16string(units, bytes / 2) : std::u16string();
}

} // namespace

CBookItem::CBookItem(tag_MgrContentsTbl* record, int columnKind, CTagItem* groupRow)
    : m_record(record),
      m_columnKind(columnKind),
      m_groupRow(groupRow)
{
    m_title = CopyUnits(record->title, record->titleLength);
    // Less than one whole unit leaves m_author unset, and GetSecondColumnText then falls back to
    // the publisher.
    if (record->author && record->authorLength >= 2)
        m_author = CopyUnits(record->author, record->authorLength);
    m_publisher = CopyUnits(record->publisher, record->publisherLength);
    m_sizeText = FormatSizeText(record->fileSize);
    if (record->date != 0)
        m_dateText = FormatLocalDate(record->date);
    m_lastReadText = record->lastRead != 0 ? FormatLocalDate(record->lastRead) : std::u16string(u"未読");
    if ((record->flags & CONTENTS_BOOK) && record->lastRead == 0)
        m_status = kBookNeverRead;
}

BOOL CBookItem::IsSameKind(const CListItem* other) const { return dynamic_cast<const CBookItem*>(other) != nullptr; }

const WCHAR* CBookItem::GetSecondColumnText() const
{
    switch (m_columnKind) {
    case 0:
    case 1:
    case 4:
    case 7:
        return m_author ? m_author->c_str() : m_publisher.c_str();
    case 2:
        return m_sizeText.c_str();
    case 5:
        return m_lastReadText.c_str();
    case 6:
        return GetDateText();
    default:
        return nullptr;
    }
}

CBookmarkItem::CBookmarkItem(CBookmarkHistoryRecord* entry) : m_entry(entry)
{
    // Clearing the lowest bit makes the length even, so the byte count given to GetTitle matches
    // the buffer exactly: 11 becomes 10 bytes, or 5 units.
    const WORD titleBytes = static_cast<WORD>(entry->GetTitleLength() & ~1u);
    m_title.resize(titleBytes / 2);
    if (titleBytes)
        entry->GetTitle(m_title.data(), titleBytes);
    CKVFBookmark bookmark;
    entry->GetBookmark(&bookmark);
    SYSTEMTIME local;
    if (bookmark.GetTimeLocal(&local))
        m_dateText = FormatDateText(local);
    m_memoText.assign(bookmark.GetText(), bookmark.GetTextBytes() / 2);
}
