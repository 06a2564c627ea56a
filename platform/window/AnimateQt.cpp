// The animation control "SysAnimate32": it opens a clip of the program's resources and plays its
// frames on a timer.
#include "platform/Resource.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/ControlQt.h"
#include "platform/window/WindowQt.h"

#include <map>

namespace {

constexpr UINT_PTR kFrameTimer = 1;

// Playback state of one control. The clip pointer is null until a clip has been found, and the
// frames are this control's own opaque copies of its pixels.
struct AnimateState {
    const SAnimationClip* clip = nullptr;
    std::vector<std::unique_ptr<gfx::Bitmap>> frames;
    int frame = 0;
    // First and last frame of the range being played, both included.
    int from = 0;
    int to = 0;
    // Counts the runs still to play, the current one included.
    int repeat = 0; // -1: for ever
    bool playing = false;
};

// Looking up a handle with [] creates a default entry, so any message may come before a clip is
// opened. The entry lives until WM_NCDESTROY erases it.
std::map<HWND, AnimateState>& States()
{
    static std::map<HWND, AnimateState> states;
    return states;
}

void Stop(HWND hwnd, AnimateState& state)
{
    if (state.playing)
        KillTimer(hwnd, kFrameTimer);
    state.playing = false;
}

BOOL Open(HWND hwnd, LPARAM resource)
{
    AnimateState& state = States()[hwnd];
    // The timer has to be stopped before the state is reset: the reset clears the playing flag,
    // and Stop would then leave a running timer alone.
    Stop(hwnd, state);
    state = AnimateState{};
    // Invalidated before the clip is looked up, so the old picture goes away also when the clip is
    // closed or not found.
    InvalidateRect(hwnd, nullptr, TRUE);
    const uintptr_t id = static_cast<uintptr_t>(resource);
    if (id == 0)
        return TRUE; // closes the clip
    if (id > 0xFFFF)
        return FALSE; // clips are found by id only
    state.clip = FindAnimationClip(static_cast<UINT>(id));
    if (state.clip == nullptr)
        return FALSE;
    const size_t size = static_cast<size_t>(state.clip->width) * state.clip->height;
    for (int f = 0; f < state.clip->frames; ++f) {
        auto bitmap = gfx::Bitmap::Create(state.clip->width, state.clip->height);
        if (!bitmap)
            return FALSE;
        // The frames lie one after another in the clip's pixels. For a clip of 10 by 4, frame 2
        // starts at pixel 80.
        const uint32_t* pixels = state.clip->pixels + size * f;
        for (int y = 0; y < state.clip->height; ++y) {
            uint32_t* row = bitmap->Scanline(y);
            // The alpha byte is forced to opaque, whatever the clip holds there.
            for (int x = 0; x < state.clip->width; ++x)
                row[x] = 0xFF000000u | pixels[static_cast<size_t>(y) * state.clip->width + x];
        }
        bitmap->MarkDirty();
        state.frames.push_back(std::move(bitmap));
    }
    const DWORD style = GetWindowStyle(hwnd);
    // Without ACS_CENTER the control takes the size of its clip; with it the control keeps its
    // size and Paint centres the picture.
    if (!(style & ACS_CENTER))
        SetWindowPos(hwnd, nullptr, 0, 0, state.clip->width, state.clip->height, SWP_NOMOVE | SWP_NOZORDER);
    // Plays from frame 0 to the last one (-1), for ever (-1).
    if (style & ACS_AUTOPLAY)
        SendMessage(hwnd, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, -1));
    return TRUE;
}

BOOL Play(HWND hwnd, WPARAM repeat, LPARAM range)
{
    AnimateState& state = States()[hwnd];
    if (state.clip == nullptr)
        return FALSE;
    const int last = state.clip->frames - 1;
    // The two halves of the range are read as signed, so 0xFFFF arrives as -1, which for the end
    // means the last frame. With 12 frames, a range of 3 and -1 plays frames 3 to 11. Clamping the
    // end to the start keeps the range from running backwards.
    const int from = static_cast<int16_t>(LOWORD(static_cast<DWORD>(range)));
    const int to = static_cast<int16_t>(HIWORD(static_cast<DWORD>(range)));
    state.from = std::clamp(from, 0, last);
    state.to = to < 0 ? last : std::clamp(to, state.from, last);
    // Going through UINT drops the upper half of a 64-bit WPARAM, so that both 0xFFFFFFFF and a
    // full -1 become -1.
    state.repeat = static_cast<int>(static_cast<UINT>(repeat));
    state.frame = state.from;
    Stop(hwnd, state);
    // A count of 0 starts no timer: the call only ends the running playback and sets the frame.
    if (state.repeat == 0)
        return TRUE;
    state.playing = SetTimer(hwnd, kFrameTimer, static_cast<UINT>(state.clip->frameMs), nullptr) != 0;
    InvalidateRect(hwnd, nullptr, FALSE);
    return state.playing ? TRUE : FALSE;
}

void Step(HWND hwnd)
{
    AnimateState& state = States()[hwnd];
    if (!state.playing)
        return;
    if (state.frame < state.to) {
        // The counter goes down only at the end of a run. With a repeat of 2 the first end leaves
        // 1 and rewinds; the second leaves 0 and stops, with the last frame still on show.
        ++state.frame;
    } else if (state.repeat < 0 || --state.repeat > 0) {
        state.frame = state.from;
    } else {
        Stop(hwnd, state);
        return;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    // The whole background is filled here because WM_ERASEBKGND is answered without erasing.
    FillRect(dc, &client, SysColorBrush(COLOR_BTNFACE));
    AnimateState& state = States()[hwnd];
    gfx::Graphics* g = GetDCGraphics(dc);
    // The frame is checked against the bitmaps really made, since Open can give up halfway and
    // leave fewer than the clip has.
    if (state.clip != nullptr && g != nullptr && state.frame < static_cast<int>(state.frames.size())) {
        const float w = static_cast<float>(state.clip->width), h = static_cast<float>(state.clip->height);
        const float x = (GetWindowStyle(hwnd) & ACS_CENTER) ? (client.right - w) / 2 : 0;
        const float y = (GetWindowStyle(hwnd) & ACS_CENTER) ? (client.bottom - h) / 2 : 0;
        // The position is cut to whole pixels, so a centred picture is not smeared over half ones.
        g->DrawImage(*state.frames[state.frame], gfx::RectF{float(int(x)), float(int(y)), w, h},
                     gfx::RectF{0, 0, w, h});
    }
    EndPaint(hwnd, &ps);
}

} // namespace

namespace winqt {

LRESULT AnimateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ACM_OPENA:
    case ACM_OPENW:
        return Open(hwnd, lParam);
    case ACM_PLAY:
        return Play(hwnd, wParam, lParam);
    case ACM_STOP:
        Stop(hwnd, States()[hwnd]);
        return TRUE;
    case ACM_ISPLAYING:
        return States()[hwnd].playing ? TRUE : FALSE;
    case WM_TIMER:
        if (wParam == kFrameTimer) {
            Step(hwnd);
            return 0;
        }
        break;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCDESTROY:
        // The timer is stopped while its state can still be read, and only then is the entry
        // erased.
        Stop(hwnd, States()[hwnd]);
        States().erase(hwnd);
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The frame shown now, for tests; -1 without a clip.
int AnimateFrame(HWND hwnd)
{
    // Uses find and not [], so that asking does not create an entry.
    auto it = States().find(hwnd);
    return it != States().end() && it->second.clip != nullptr ? it->second.frame : -1;
}

} // namespace winqt
