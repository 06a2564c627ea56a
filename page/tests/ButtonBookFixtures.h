// Builder books with buttons for the controller's history and button tests: pages of text whose
// button ranges name button objects with command lists, sound objects of silent PCM, and a
// controller on the real reader and drawing manager with a view that has a window.
#pragma once

#include "bookfile/KVFButton.h"
#include "bookfile/KVFTag.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "page/RenderScreen.h"
#include "page/ScreenViewManager.h"
#include "page/tests/FakeEBookView.h"
#include "page/tests/ScreenPairFixtures.h"
#include "platform/ByteOrder.h"
#include "platform/Message.h"
#include "platform/sound/WaveRecorder.h"
#include "render/BookViewLink.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderState.h"
#include "tests/support/MediaObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace buttonbook {

constexpr WORD kRawPcmSound = 0x23;

inline Bytes JumpParam(DWORD page, DWORD object = 0)
{
    Bytes out(8);
    StoreLE32(out.data(), page);
    StoreLE32(out.data() + 4, object);
    return out;
}

inline Bytes ShowParam(WORD flags, DWORD object)
{
    Bytes out(6);
    StoreLE16(out.data(), flags);
    StoreLE32(out.data() + 2, object);
    return out;
}

// One command of a button state: a code and its parameter (empty for none).
struct Command {
    WORD code;
    Bytes param;
};

// A book of text pages holding buttons. Object ids of buttons and sounds start at 500, clear of
// the ids the page writer hands out.
struct ButtonBook {
    ReaderTestBook book;
    PagedBookWriter writer{book.builder};
    std::vector<DWORD> pages;
    DWORD nextId = 500;

    // A button object whose states have the given command lists (state 0 to 3).
    DWORD Button(const std::vector<std::vector<Command>>& states)
    {
        ObjectWriter button(nextId++, KVF_TYPE_BUTTON);
        for (size_t state = 0; state < states.size(); ++state) {
            button.Tag(ButtonStateOpenCode(static_cast<int>(state)));
            for (const Command& command : states[state]) {
                if (command.param.empty())
                    button.Tag(command.code);
                else
                    button.Tag(command.code, command.param);
            }
            button.Tag(ButtonStateCloseCode(static_cast<int>(state)));
        }
        book.Add(button);
        return button.id();
    }

    // A sound of silent 8 kHz 8-bit PCM lasting the given tenths of a second; the page waits for
    // it unless noWait.
    DWORD Sound(int tenths, bool noWait)
    {
        const DWORD samples = 800u * static_cast<DWORD>(tenths);
        Bytes content(18);
        StoreLE16(content.data(), 1);
        StoreLE32(content.data() + 2, 8000);
        StoreLE32(content.data() + 6, 8000);
        StoreLE16(content.data() + 10, 1);
        StoreLE16(content.data() + 12, 8);
        StoreLE32(content.data() + 14, samples);
        content.insert(content.end(), samples, 0x80);
        ObjectWriter data(nextId++, KVF_TYPE_SOUND_DATA);
        data.Stream(content, kRawPcmSound);
        book.Add(data);
        ObjectWriter sound(nextId++, KVF_TYPE_SOUND);
        sound.Tag(KVF_TAG_DATA_OBJECT, data.id())
            .Tag(KVF_TAG_SOUND_REPEAT, 1)
            .Tag(KVF_TAG_SOUND_NO_WAIT, noWait ? 1 : 0);
        book.Add(sound);
        return sound.id();
    }

    // A page whose text holds a button range for each id, between plain text.
    DWORD PageWithButtons(const std::vector<DWORD>& buttons, DWORD parentTree = PagedBookWriter::kPageTreeId)
    {
        TagWriter text;
        text.Chars(u"本文。");
        for (DWORD id : buttons)
            text.Tag(KVF_TAG_BUTTON_BEGIN, id).Chars(u"釦を押す").Tag(KVF_TAG_BUTTON_END).Chars(u"。");
        const DWORD block = writer.TextBlock(text.bytes());
        const DWORD page = writer.Page({block}, parentTree);
        if (parentTree == PagedBookWriter::kPageTreeId)
            pages.push_back(page);
        return page;
    }
};

// A pane whose window receives the end notice of sounds that block the page.
class SoundPane : public IKVFView {
public:
    SoundPane() { m_window.CreateMessageWindow(); }
    void SetPicture(gfx::Bitmap*) override {}
    void InvalidateErase() override {}
    HWND GetSafeHwnd() const override { return m_window.GetSafeHwnd(); }

private:
    CMessageWindow m_window;
};

// The controller of the main pair with the real reader and drawing manager.
struct Viewer {
    explicit Viewer(ButtonBook& book)
    {
        recorder.SetRealTime(true);
        book.writer.Finish();
        reader = book.book.Open();
        ResetRenderGlobals();
        manager = std::make_unique<CKVFBmpMemManager>(&view);
        manager->m_panes[0] = &pane;
        controller.Initialize(&view, reader.get(), manager.get(), SIZE{600, 800}, TRUE, nullptr, nullptr);
        view.activeController = &controller;
    }
    ~Viewer()
    {
        if (manager)
            manager->StopSound(0xFFFF, FALSE);
        controller.Reset();
        ResetRenderGlobals();
    }

    // The pages of the screens on show, first screen first; 0 for a blank screen.
    std::vector<DWORD> PairPages() { return PairPagesOf(controller); }

    // The shown buttons of the pair, first screen first.
    std::vector<CRenderButtonInfo*> Buttons()
    {
        std::vector<CRenderButtonInfo*> out;
        for (CRenderScreen* s : {controller.FirstScreen(), controller.SecondScreen()})
            if (s != nullptr)
                for (POSITION pos = s->FirstShownButton(); CRenderButtonInfo* b = s->NextShownButton(pos);)
                    out.push_back(b);
        return out;
    }

    // Sounds play into the recorder, in real time, so that they last while the test looks.
    CWaveRecorder recorder;
    FakeEBookView view;
    SoundPane pane;
    std::unique_ptr<CKVFReader> reader;
    std::unique_ptr<CKVFBmpMemManager> manager;
    CScreenViewManager controller;
};

inline SRenderLocation PageStart(DWORD page)
{
    SRenderLocation location{};
    location.pageId = page;
    return location;
}

} // namespace buttonbook
