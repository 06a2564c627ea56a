/*
 * Exercises CFile on real files in a scratch folder: opening, positions, truncation, status,
 * removal and renaming. Open returns false and fills in an exception object of the caller's, while
 * the constructor, Read and Remove throw a CFileException pointer that the catcher has to release
 * with Delete. Inner blocks end one CFile before the same path is opened again or read from
 * outside.
 */
#include "platform/File.h"
#include "platform/Errors.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTest, OpenReportsTheCauseAndTheFile)
{
    ScratchFolder folder;
    CFile file;
    CFileException error;
    std::string missing = folder / "missing.ant";
    EXPECT_FALSE(file.Open(missing.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // The system's own error code is kept beside the general cause.
    EXPECT_EQ(error.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(error.m_strFileName, missing.c_str());

    // The folder "no" does not exist, so even modeCreate cannot make the file, and the cause is
    // badPath instead of fileNotFound. The error object is reused, so its old cause must be
    // overwritten.
    EXPECT_FALSE(file.Open((folder / "no/x").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);

    try {
        CFile thrown(missing.c_str(), CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
}

TEST(FileTest, CreateWriteSeekAndLength)
{
    ScratchFolder folder;
    std::string path = folder / "memo.ant";
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
        file.Write("0123456789", 10);
        EXPECT_EQ(file.GetLength(), 10u);
        // Seek returns the new position counted from the start: three back from the end of ten
        // bytes is 7.
        EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
        char buffer[8] = {};
        // Eight bytes are asked for but three remain, so the read returns a short count and does
        // not throw. The zeroed buffer ends the string for the comparison below.
        EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
        EXPECT_STREQ(buffer, "789");
        file.SeekToBegin();
        EXPECT_EQ(file.GetPosition(), 0u);
        // Cuts the file to its first four bytes, so the end is now at 4 and "0123" is what remains
        // on disk.
        file.SetLength(4);
        EXPECT_EQ(file.SeekToEnd(), 4u);
        EXPECT_EQ(file.GetFileName(), "memo.ant");
        EXPECT_EQ(file.GetFileTitle(), "memo");
        file.Flush();
        file.Close();
        // Close resets the handle, so a closed CFile can be told from an open one.
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    }
    EXPECT_EQ(ScratchFolder::Read(path), "0123");

    // modeNoTruncate keeps the content; plain modeCreate empties the file.
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(file.GetLength(), 4u);
    }
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(file.GetLength(), 0u);
        try {
            char byte;
            // The file is empty, so a permitted read would just return 0; the exception has to
            // come from the access mode.
            file.Read(&byte, 1);
            ADD_FAILURE() << "read on a write-only file";
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_cause, CFileException::accessDenied);
            EXPECT_EQ(e->m_strFileName, path.c_str());
            e->Delete();
        }
    }
}

TEST(FileTest, StatusCarriesTimesAndReadOnly)
{
    ScratchFolder folder;
    std::string source = folder.Write("a.kvf", "abc");
    std::string target = folder.Write("b.kvf", "abc");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(source.c_str(), status));
    EXPECT_EQ(status.m_size, 3u);
    EXPECT_STREQ(status.m_szFullName, source.c_str());
    // The status read from the source is edited and then put on the other file, so the time and
    // attribute found there later can only have come through SetStatus.
    status.m_mtime = 1600000000;
    status.m_attribute = FILE_ATTRIBUTE_READONLY;
    CFile::SetStatus(target.c_str(), status);

    CFileStatus copied;
    ASSERT_TRUE(CFile::GetStatus(target.c_str(), copied));
    EXPECT_EQ(copied.m_mtime, 1600000000);
    EXPECT_EQ(copied.m_attribute, FILE_ATTRIBUTE_READONLY);
    // A missing file is reported by the return value, with no exception.
    EXPECT_FALSE(CFile::GetStatus((folder / "none").c_str(), copied));

    try {
        // SetStatus made this file read-only above, and Remove must respect that by throwing.
        CFile::Remove(target.c_str());
        ADD_FAILURE() << "a read-only file was removed";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }
    // The source never received the read-only attribute, so it can be renamed.
    CFile::Rename(source.c_str(), (folder / "c.kvf").c_str());
    EXPECT_TRUE(std::filesystem::exists(folder / "c.kvf"));
}

} // namespace
