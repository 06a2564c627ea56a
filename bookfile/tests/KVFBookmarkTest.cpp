// The bookmark record's defaults and its time stamp.
#include "bookfile/KVFBookmark.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(KVFBookmark, NewBookmarkIsStampedNowWithDefaultZoom)
{
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
    CKVFBookmark bookmark;
    EXPECT_GE(bookmark.m_time, before);
    EXPECT_LE(bookmark.m_time, static_cast<uint64_t>(std::time(nullptr)));
    EXPECT_EQ(bookmark.m_zoomMode, 0u);
    EXPECT_EQ(bookmark.m_normalZoom, 100);
    EXPECT_EQ(bookmark.m_zoomModeZoom, 150);
    EXPECT_EQ(bookmark.m_start.pageId, 0u);
    EXPECT_EQ(bookmark.m_return.pageId, 0u);

    bookmark.m_time = 0;
    bookmark.SetTimeNow();
    EXPECT_GE(bookmark.m_time, before);
}
