// The texts of the book details page for one book, made once when the page opens for it. Every
// text is null until filled; the author stays null for a record without author.
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "platform/CString.h"

#include <optional>
#include <string>

class CBookDetail {
public:
    CBookDetail() = default;
    virtual ~CBookDetail() = default;
    CBookDetail(const CBookDetail&) = delete;
    CBookDetail& operator=(const CBookDetail&) = delete;

    // categoryName: the name of the record's category; shelfIndex: the shelf the book lies on.
    void FillBookDetail(const tag_MgrContentsTbl* record, const CString& categoryName, int shelfIndex);
    void Clear();

    const WCHAR* GetCreationDate() const { return Text(m_creationDate); }
    const WCHAR* GetLastRead() const { return Text(m_lastRead); }
    const WCHAR* GetCategory() const { return Text(m_category); }
    const WCHAR* GetTitle() const { return Text(m_title); }
    const WCHAR* GetPublisher() const { return Text(m_publisher); }
    const WCHAR* GetSize() const { return Text(m_size); }
    const WCHAR* GetShelf() const { return Text(m_shelf); }
    const WCHAR* GetAuthor() const { return Text(m_author); }

private:
    typedef std::optional<std::u16string> OwnedText;
    static const WCHAR* Text(const OwnedText& text) { return text ? text->c_str() : nullptr; }

    OwnedText m_creationDate;
    OwnedText m_lastRead;
    OwnedText m_category;
    OwnedText m_title;
    OwnedText m_publisher;
    OwnedText m_size;
    OwnedText m_shelf;
    OwnedText m_author;
};
