// Sound objects: their sound data in the open book, sound files beside the book, and sound data
// of another book; the repeat count and the no-wait flag of the sound object.
#include "ManagerFixture.h"
#include "SoundFixtures.h"
#include "bookfile/KVFTagCodes.h"

#include "bookfile/KVFImport.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFSound.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/sound/WaveRecorder.h"
#include "render/WaveOutFile.h"
#include "tests/support/FakeBookLookup.h"
#include "tests/support/MediaObjectWriter.h"

namespace {

// Plays sound objects from small books written for each test and checks which player was chosen,
// what it sent to the sound device, and whether it counts as blocking. A sound object names a data
// object by its id; that object holds the sound itself or is an import that leads to a file or
// another book. Load writes and opens the book, Play passes the object to the manager, and the
// recorder keeps the bytes that were played. A test has to wait for the end of the sound before it
// compares those bytes.
constexpr DWORD kSoundId = 20;
constexpr WORD kMpegStream = 0x12;

ObjectWriter SoundObject(DWORD dataId, WORD repeatCount, WORD noWait)
{
    ObjectWriter sound(kSoundId, KVF_TYPE_SOUND);
    sound.Tag(KVF_TAG_DATA_OBJECT, dataId).Tag(KVF_TAG_SOUND_REPEAT, repeatCount).Tag(KVF_TAG_SOUND_NO_WAIT, noWait);
    return sound;
}

// Sound data of the tone, compressed and scrambled in its first 1024 stored bytes.
ObjectWriter ToneData(DWORD id)
{
    ObjectWriter data(id, KVF_TYPE_SOUND_DATA);
    // Reading has to undo the scrambling and the compression, as the tests compare what was played
    // with the plain ToneMp3 bytes.
    data.Stream(ToneMp3(), kMpegStream | KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
    return data;
}

Bytes Repeated(const Bytes& bytes, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Members are destroyed in reverse order, so the manager goes first, while the view, the pane and
// the reader it may use still exist, and the reader goes before its book. Keep the manager last.
class SoundObjectTest : public ::testing::Test {
protected:
    SoundObjectTest() { manager.m_panes[0] = &pane; }

    // Opens a book (a fresh one when one was opened already) with the sound object and the
    // objects; the sound object.
    CKVFSound* Load(ObjectWriter sound, std::vector<ObjectWriter> objects)
    {
        if (reader) {
            // The old reader is closed before its book is replaced. A new book is needed because
            // the previous one already holds objects, the sound object with the same fixed id
            // among them.
            reader.reset();
            book = std::make_unique<ReaderTestBook>();
        }
        book->Add(sound);
        for (ObjectWriter& object : objects)
            book->Add(object);
        // Locations that give only a file name are looked up beside this path, so it must be set
        // before the sound is played.
        environment.facade.bookPath = book->folder.File("book.kvf");
        reader = book->Open();
        auto* object = static_cast<CKVFSound*>(reader->GetObject(kSoundId, KVF_LOAD_NORMAL));
        // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value;
        // Play therefore tests the pointer again.
        EXPECT_NE(object, nullptr);
        return object;
    }
    BOOL Play(ObjectWriter sound, std::vector<ObjectWriter> objects)
    {
        // Load has to finish before reader.get() is read, since it replaces the reader.
        CKVFSound* object = Load(std::move(sound), std::move(objects));
        return object && manager.PlaySoundObject(object, reader.get());
    }

    CWaveRecorder recorder;
    ScopedFakeBookLookup environment;
    std::unique_ptr<ReaderTestBook> book = std::make_unique<ReaderTestBook>();
    std::unique_ptr<CKVFReader> reader;
    FakeSoundPane pane;
    FakeBookView view;
    CKVFBmpMemManager manager{&view};
};

} // namespace

TEST_F(SoundObjectTest, PlaysTheSoundDataOfTheBookAsOftenAsItSays)
{
    ASSERT_TRUE(Play(SoundObject(21, 2, 0), {ToneData(21)}));
    // Sound data stored in the book goes to the buffer player; a sound file beside the book gets
    // CWaveOutFile instead.
    EXPECT_NE(nullptr, dynamic_cast<CWaveOutBuffer*>(manager.GetSoundPlayer()));
    ASSERT_EQ(1, pane.window.WaitForDone(1));
    EXPECT_EQ(recorder.AllGiven(), Repeated(ToneMp3(), 2));
}

TEST_F(SoundObjectTest, TheNoWaitFlagDecidesWhetherTheSoundBlocksThePage)
{
    // In real time the tone lasts long enough to be caught playing; otherwise it could be over
    // before the checks run.
    recorder.SetRealTime(true);
    for (WORD noWait : {0, 1}) {
        SCOPED_TRACE(noWait);
        ASSERT_TRUE(Play(SoundObject(21, 0, noWait), {ToneData(21)}));
        EXPECT_TRUE(manager.IsSoundPlaying(1));
        // Query 1 reports either kind of sound, query 2 only one that blocks the page, which is
        // the case with a no-wait flag of 0.
        EXPECT_EQ(manager.IsSoundPlaying(2), noWait == 0);
        // Stopped in each pass, because the next Play closes the reader and replaces the book.
        EXPECT_TRUE(manager.StopSound(0, FALSE));
    }
}

TEST_F(SoundObjectTest, PlaysASoundFileBesideTheBook)
{
    const Bytes sound = ToneMp3();
    // Written before Play into the folder of the current book. This works because no reader is
    // open yet, so Load keeps that book and its folder.
    std::FILE* file = std::fopen(book->folder.File("tone.mp3").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(sound.data(), 1, sound.size(), file);
    std::fclose(file);
    ASSERT_TRUE(Play(SoundObject(22, 1, 0),
                     {ImportObject(22, KVF_TYPE_SOUND_DATA, LocationStream(KVF_LOCATION_FILE, u"tone.mp3"))}));
    EXPECT_NE(nullptr, dynamic_cast<CWaveOutFile*>(manager.GetSoundPlayer()));
    ASSERT_EQ(1, pane.window.WaitForDone(1));
}

// The player reads the other book through a reader of its own: the import's reader goes with the
// import, here while the sound still plays.
TEST_F(SoundObjectTest, ASoundOfAnotherBookOutlivesTheImportsReader)
{
    recorder.SetRealTime(true);
    ReaderTestBook other;
    ObjectWriter data = ToneData(6);
    other.Add(data);
    // The import names the other book by id only; this entry leads from SOUNDS1 to the written
    // file.
    environment.facade.booksById[u"SOUNDS1"] = other.Write("other.kvf");
    ASSERT_TRUE(
        Play(SoundObject(23, 1, 0),
             {ImportObject(23, KVF_TYPE_SOUND_DATA, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"SOUNDS1", 6))}));
    // Closed while the tone is still running; the full tone must arrive all the same.
    reader.reset();
    EXPECT_TRUE(manager.IsSoundPlaying(2));
    ASSERT_EQ(1, pane.window.WaitForDone(1));
    EXPECT_EQ(recorder.AllGiven(), ToneMp3());
}

TEST_F(SoundObjectTest, NothingPlaysWithoutASound)
{
    ReaderTestBook other;
    // The other book opens and does contain object 6, but of a type that is no sound, so the
    // refusal comes from the type and not from a missing book.
    ObjectWriter otherAtr(6, KVF_TYPE_PAGE_ATR);
    other.Add(otherAtr);
    environment.facade.booksById[u"NOSOUND1"] = other.Write("other.kvf");
    // In each case the sound object itself loads, and only what its data id 30 leads to is wrong
    // or absent.
    const struct {
        const char* name;
        std::vector<ObjectWriter> objects;
    } cases[] = {
        {"no object", {}},
        {"not a sound", {ObjectWriter(30, KVF_TYPE_PAGE_ATR)}},
        {"a picture import", {ImportObject(30, KVF_TYPE_IMAGE_STREAM, LocationStream(KVF_LOCATION_FILE, u"tone.mp3"))}},
        {"a missing file", {ImportObject(30, KVF_TYPE_SOUND_DATA, LocationStream(KVF_LOCATION_FILE, u"none.mp3"))}},
        {"another book's object that is no sound",
         {ImportObject(30, KVF_TYPE_SOUND_DATA, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"NOSOUND1", 6))}},
        {"an unknown book",
         {ImportObject(30, KVF_TYPE_SOUND_DATA, LocationWithObjectStream(KVF_LOCATION_BOOK_ID, u"NOBOOK", 6))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKVFSound* sound = Load(SoundObject(30, 1, 0), c.objects);
        ASSERT_NE(sound, nullptr);
        EXPECT_FALSE(manager.PlaySoundObject(sound, reader.get()));
        EXPECT_FALSE(manager.PlaySoundObject(sound, nullptr));
        // A refused sound must not leave a player behind.
        EXPECT_EQ(manager.GetSoundPlayer(), nullptr);
    }
    EXPECT_FALSE(manager.PlaySoundObject(nullptr, nullptr));
}
