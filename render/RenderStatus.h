// The words of the render engine: status words of every add, place, tag and draw operation,
// error codes, item kinds, part flags, draw flags, range and layout state bits. Every render
// class uses these names, so one bit has one name everywhere.
#pragma once

#include "platform/Types.h"

namespace RenderStatus {
inline constexpr DWORD kDone = 0;
inline constexpr DWORD kNotTaken = 1;
inline constexpr DWORD kResumeAfterStop = 0x800;
inline constexpr DWORD kNoContentYet = 0x1000;
inline constexpr DWORD kKomaCut = 0x8000;
inline constexpr DWORD kInParagraph = 0x20000;
inline constexpr DWORD kShrinkToFitBit = 0x80000;
inline constexpr DWORD kRestartInnermost = 0x100000;
inline constexpr DWORD kRestartOutermost = 0x200000;
inline constexpr DWORD kAccepted = 0x800000;
inline constexpr DWORD kLineCommitted = 0x1000000;
inline constexpr DWORD kSqueezed = 0x2000000;
inline constexpr DWORD kLayoutAgain = 0x4000000;
inline constexpr DWORD kLayoutAgainAfterRecount = 0x4040000;
inline constexpr DWORD kShrinkText = 0x4080000;
inline constexpr DWORD kNoRetryCount = 0x8000000;
inline constexpr DWORD kTakenBack = 0x10000000;
inline constexpr DWORD kTakenBackCountMask = 0xFFF;
inline constexpr DWORD kContinuationRestart = 0x11000000;
inline constexpr DWORD kStopped = 0x20000000; // also: a view point did not move the view
inline constexpr DWORD kChainMember = 0x40000000; // also: a view point moved the canvas
inline constexpr DWORD kFull = 0x80000000; // from a draw: stop drawing here
inline constexpr DWORD kWaitTimeOut = 0x90000000;
inline constexpr DWORD kDropCapKept = 0x80800000;
inline constexpr DWORD kDropCapKeptInChain = 0xC0800000;

// A container stops drawing at the first child that makes its accumulated status negative.
inline bool IsNegative(DWORD status) { return static_cast<int32_t>(status) < 0; }

// Whether the caller of an add keeps the glyph or koma it handed in (else it deletes it).
inline bool IsItemKept(DWORD status)
{
    return status == kDone || ((status & (kAccepted | kSqueezed)) != 0 && (status & kTakenBack) == 0);
}
} // namespace RenderStatus

// Codes of CRenderException, also returned as statuses.
namespace RenderError {
inline constexpr DWORD kRetryLimit = 1;
inline constexpr DWORD kNoCurrentContainer = 2;
inline constexpr DWORD kInitFailed = 4;
inline constexpr DWORD kBadObject = 8;
inline constexpr DWORD kObjectNotFound = 256;
inline constexpr DWORD kOutOfMemory = 512;
inline constexpr DWORD kNoContainer = 1024;
} // namespace RenderError

namespace RenderCategory {
inline constexpr int32_t kWindow = 1;
inline constexpr int32_t kControl = 2;
} // namespace RenderCategory

namespace WindowKind {
inline constexpr int32_t kParts = 1;
inline constexpr int32_t kDrawing = 2;
inline constexpr int32_t kScreen = 3;
} // namespace WindowKind

namespace PartsKind {
inline constexpr int32_t kContainer = 1;
inline constexpr int32_t kGlyph = 2;
} // namespace PartsKind

namespace ContainerKind {
inline constexpr int32_t kBlock = 1;
inline constexpr int32_t kKoma = 2;
} // namespace ContainerKind

namespace BlockKind {
inline constexpr WORD kPlain = 0;
inline constexpr WORD kTextBox = 1;
inline constexpr WORD kListTextBox = 2;
inline constexpr WORD kImageBox = 3;
inline constexpr WORD kButtonBox = 4;
inline constexpr WORD kCanvas = 5;
inline constexpr WORD kMiniPage = 6;
inline constexpr WORD kPopupWindow = 7;
inline constexpr WORD kContentsPanel = 9;
inline constexpr WORD kHeaderFooter = 10;
inline constexpr WORD kFiller = 11;
} // namespace BlockKind

namespace KomaKind {
inline constexpr int32_t kYokomoji = 1;
inline constexpr int32_t kRuby = 2;
inline constexpr int32_t kBox = 3;
inline constexpr int32_t kWord = 4;
inline constexpr int32_t kGroup = 5;
inline constexpr int32_t kAutoSpacing = 6;
inline constexpr int32_t kPlot = 7;
inline constexpr int32_t kGaiji = 8;
} // namespace KomaKind

namespace DrawingKind {
inline constexpr int32_t kLineTo = 1;
inline constexpr int32_t kBox = 2;
inline constexpr int32_t kEllipse = 3;
} // namespace DrawingKind

namespace WritingDirection {
inline constexpr WORD kHorizontal = 0x34;
inline constexpr WORD kVertical = 0x41;
} // namespace WritingDirection

// Part flags of CRenderParts.
namespace PartFlag {
inline constexpr DWORD kHighlightEnd = 0x1;
inline constexpr DWORD kHighlightOff = 0x2;
inline constexpr DWORD kEmpLineStart = 0x100;
inline constexpr DWORD kInEmpLine = 0x200;
inline constexpr DWORD kEmpLineEnd = 0x400;
inline constexpr DWORD kButtonStart = 0x1000;
inline constexpr DWORD kButtonEnd = 0x2000;
inline constexpr DWORD kLineFirst = 0x4000;
inline constexpr DWORD kLineLast = 0x8000;
inline constexpr DWORD kRaised = 0x10000;
inline constexpr DWORD kLowered = 0x20000;
inline constexpr DWORD kEmpDotsMode = 0x40000;
inline constexpr DWORD kOpenPlot = 0x80000;
inline constexpr DWORD kKomaLaidOut = 0x100000;
inline constexpr DWORD kTate = 0x200000;
inline constexpr DWORD kYokomoji = 0x400000;
inline constexpr DWORD kNekase = 0x800000;
} // namespace PartFlag

// Draw flags: set by the controller, passed down by screens and containers to every item.
namespace DrawFlag {
inline constexpr DWORD kNextStep = 0x1; // go on to the next show-order step
inline constexpr DWORD kContinue = 0x2; // a fired wait or a started sound is released
inline constexpr DWORD kByUser = 0x8; // the user ended the wait: a move jumps to its end
inline constexpr DWORD kNoPopup = 0x10; // pop-up controls do nothing
inline constexpr DWORD kNoBackground = 0x20; // blocks skip their background pass
inline constexpr DWORD kMeasureOnly = 0x40; // no drawing, no timed action; blocks skip separators
inline constexpr DWORD kNoFrame = 0x80; // blocks skip their frame pass
inline constexpr DWORD kPagePicture = 0x100; // drawing for the page picture
inline constexpr DWORD kFirstCoupledPass = 0x200; // a wait with a time-out answers kWaitTimeOut
inline constexpr DWORD kResetUnread = 0x400; // reset pass of a page not read before
inline constexpr DWORD kBackwardStep = 0x800;
inline constexpr DWORD kResetRead = 0x1000; // reset pass of a page already read
inline constexpr DWORD kHalfChanged = 0x2000; // split-page half changed: reset the screens
inline constexpr DWORD kNewPair = 0x4000; // a new pair is on show: reset the screens
} // namespace DrawFlag

// Bits of the render state's range state.
namespace RangeState {
inline constexpr DWORD kEmpLineOpen = 0x4;
inline constexpr DWORD kButtonRangeOpen = 0x8;
inline constexpr DWORD kTextBoxClearMask = 0x04 | 0x08 | 0x10 | 0x20;
} // namespace RangeState

namespace LayoutStatus {
inline constexpr DWORD kNone = 0;
inline constexpr DWORD kBlankAfterSplit = 0x100000;
inline constexpr DWORD kPanelFull = 0x400000;
inline constexpr DWORD kChildDidNotFit = 0x8000000;
} // namespace LayoutStatus

// Pseudo control codes, which no book stores. The element list brackets a run of Latin letters
// with kBeginWord and kEndWord, so that it is set as a word.
namespace PseudoCode {
inline constexpr DWORD kLineHead = 0x8000;
inline constexpr DWORD kLineTail = 0x8001;
inline constexpr DWORD kBeginWord = 0x8002;
inline constexpr DWORD kEndWord = 0x8003;
inline constexpr DWORD kPopupWin = 0x8004;
} // namespace PseudoCode
