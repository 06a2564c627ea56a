// The tag codes of the book format by name: every defined code 0xF500-0xF5FF, what its parameter
// holds and where it appears (object fields, stream content read by the tag interpreter, button
// commands). KVFTagTable (KVFTag.cpp) gives each code its parameter size; the object types that
// follow an object begin are KVFObjectType (KVFObject.h).
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"

// Object frame and stream part of every object.
inline constexpr WORD KVF_TAG_OBJECT_BEGIN = 0xF500; // u32 id, u16 object type
inline constexpr WORD KVF_TAG_OBJECT_END = 0xF501;
inline constexpr WORD KVF_TAG_INFO_LINK = 0xF502; // u32 id of an object-info object
// u32 object id: the attribute object of a page, block or text, the picture of a button state,
// the window of a pop-up, and, inside page and block streams, a contained object.
inline constexpr WORD KVF_TAG_LINK = 0xF503;
inline constexpr WORD KVF_TAG_STORED_LENGTH = 0xF504; // u32 stored stream length
inline constexpr WORD KVF_TAG_STREAM_BEGIN = 0xF505; // the stream data follows
inline constexpr WORD KVF_TAG_STREAM_END = 0xF506;
inline constexpr WORD KVF_TAG_STREAM_FLAGS = 0xF554; // u16

// Book, page tree and page.
inline constexpr WORD KVF_TAG_PAGE_TREE = 0xF57B; // u32 id of the book's page tree
inline constexpr WORD KVF_TAG_EMBEDDED_FONT = 0xF5D8; // u32 id of a font object, one per tag
inline constexpr WORD KVF_TAG_PAGE_LIST = 0xF55C; // u16 n, n u32 page ids
inline constexpr WORD KVF_TAG_CONTAINED_OBJECTS = 0xF50B; // u16 n, n u32 object ids
inline constexpr WORD KVF_TAG_PARENT_PAGE_TREE = 0xF57C; // u32

// Page geometry (u16 lengths unless said) and show order.
inline constexpr WORD KVF_TAG_ODD_HEADER = 0xF507; // u32 header object id
inline constexpr WORD KVF_TAG_EVEN_HEADER = 0xF508; // u32
inline constexpr WORD KVF_TAG_ODD_FOOTER = 0xF509; // u32 footer object id
inline constexpr WORD KVF_TAG_EVEN_FOOTER = 0xF50A; // u32
inline constexpr WORD KVF_TAG_TOP_MARGIN = 0xF521;
inline constexpr WORD KVF_TAG_HEADER_HEIGHT = 0xF522;
inline constexpr WORD KVF_TAG_HEADER_GAP = 0xF523;
inline constexpr WORD KVF_TAG_ODD_LEFT_MARGIN = 0xF524;
inline constexpr WORD KVF_TAG_TEXT_HEIGHT = 0xF525;
inline constexpr WORD KVF_TAG_TEXT_WIDTH = 0xF526;
inline constexpr WORD KVF_TAG_FOOTER_OFFSET = 0xF527;
inline constexpr WORD KVF_TAG_FOOTER_HEIGHT = 0xF528;
inline constexpr WORD KVF_TAG_BACKGROUND = 0xF529; // u16 mode, u32 image object id
inline constexpr WORD KVF_TAG_BLANK_PAGE_STYLE = 0xF52A;
inline constexpr WORD KVF_TAG_SPREAD_CODE = 0xF52B;
inline constexpr WORD KVF_TAG_EVEN_LEFT_MARGIN = 0xF52C;
inline constexpr WORD KVF_TAG_DIRECTION = 0xF535; // u16 direction code (pages, blocks, windows)
inline constexpr WORD KVF_TAG_SHOW_ORDER_OPTIONS = 0xF5DA; // u16; a canvas's mode word
inline constexpr WORD KVF_TAG_SHOW_ORDER_BEGIN = 0xF571;
inline constexpr WORD KVF_TAG_SHOW_ORDER_END = 0xF572;
inline constexpr WORD KVF_TAG_SHOW_BLOCK = 0xF52D; // show-order entry: u32 block id

// Window, mini page, canvas, header and footer, block.
inline constexpr WORD KVF_TAG_WINDOW_WIDTH = 0xF5DB;
inline constexpr WORD KVF_TAG_WINDOW_HEIGHT = 0xF5DC;
inline constexpr WORD KVF_TAG_MINI_PAGE_WIDTH = 0xF541;
inline constexpr WORD KVF_TAG_MINI_PAGE_HEIGHT = 0xF542;
inline constexpr WORD KVF_TAG_CANVAS_WIDTH = 0xF551;
inline constexpr WORD KVF_TAG_CANVAS_HEIGHT = 0xF552;
inline constexpr WORD KVF_TAG_FRAME_STYLE = 0xF52E;
inline constexpr WORD KVF_TAG_BLOCK_WIDTH = 0xF531;
inline constexpr WORD KVF_TAG_BLOCK_HEIGHT = 0xF532;
inline constexpr WORD KVF_TAG_RULE_CODE = 0xF533; // u16 block rule code
inline constexpr WORD KVF_TAG_BACKGROUND_COLOR = 0xF534; // u32 colour
inline constexpr WORD KVF_TAG_FRAME_WIDTH = 0xF536;
inline constexpr WORD KVF_TAG_FRAME_COLOR = 0xF537; // u32 colour
inline constexpr WORD KVF_TAG_HEAD_MARGIN = 0xF538;
inline constexpr WORD KVF_TAG_SIDE_MARGIN = 0xF539;
inline constexpr WORD KVF_TAG_FOOT_MARGIN = 0xF53A;

// Block list: the chain of linked block lists.
inline constexpr WORD KVF_TAG_PREVIOUS_BLOCK_LIST = 0xF544; // u32; 0 in the first member
inline constexpr WORD KVF_TAG_NEXT_BLOCK_LIST = 0xF545; // u32; 0 in the last member
inline constexpr WORD KVF_TAG_BLOCK_LIST_VALUE = 0xF55E; // u16, stored and not read

// Text attributes (u16 lengths and modes unless said); also stream controls of the same meaning.
inline constexpr WORD KVF_TAG_FONT_SIZE = 0xF511;
inline constexpr WORD KVF_TAG_FONT_WIDTH = 0xF512;
inline constexpr WORD KVF_TAG_FONT_ESCAPEMENT = 0xF513; // tenths of a degree
inline constexpr WORD KVF_TAG_FONT_ORIENTATION = 0xF514; // tenths of a degree
inline constexpr WORD KVF_TAG_FONT_WEIGHT = 0xF515;
// Counted UTF-16 face name; also the marker word inside emphasis-dot and gaiji records.
inline constexpr WORD KVF_TAG_FONT_FACENAME = 0xF516;
inline constexpr WORD KVF_TAG_TEXT_COLOR = 0xF517; // u32 colour
inline constexpr WORD KVF_TAG_TEXT_BG_COLOR = 0xF518; // u32 colour
inline constexpr WORD KVF_TAG_WORD_SPACE = 0xF519;
inline constexpr WORD KVF_TAG_LETTER_SPACE = 0xF51A;
inline constexpr WORD KVF_TAG_BASELINE_SKIP = 0xF51B;
inline constexpr WORD KVF_TAG_LINE_SPACE = 0xF51C;
inline constexpr WORD KVF_TAG_PAR_INDENT = 0xF51D;
inline constexpr WORD KVF_TAG_PAR_SKIP = 0xF51E;
inline constexpr WORD KVF_TAG_ALIGNMENT = 0xF53C;
inline constexpr WORD KVF_TAG_COLUMN_COUNT = 0xF53D;
inline constexpr WORD KVF_TAG_COLUMN_GAP = 0xF53E;
inline constexpr WORD KVF_TAG_RUBY_ALIGN = 0xF575;
inline constexpr WORD KVF_TAG_RUBY_OVERHANG = 0xF576;
inline constexpr WORD KVF_TAG_EMP_DOTS_POSITION = 0xF577;
inline constexpr WORD KVF_TAG_EMP_DOTS_CODE = 0xF578; // emphasis-dot record
inline constexpr WORD KVF_TAG_EMP_LINE_POSITION = 0xF579;
inline constexpr WORD KVF_TAG_EMP_LINE_MODE = 0xF57A;
inline constexpr WORD KVF_TAG_CHAR_SPACE = 0xF5DD;
inline constexpr WORD KVF_TAG_LINE_WIDTH = 0xF5F1; // pen width
inline constexpr WORD KVF_TAG_LINE_COLOR = 0xF5F2; // u32 pen colour

// Picture, sound, paragraph, font, object info and import objects.
inline constexpr WORD KVF_TAG_IMAGE_SOURCE_RECT = 0xF54A; // four u16: left, top, right, bottom
inline constexpr WORD KVF_TAG_IMAGE_SIZE = 0xF54B; // u16 width, u16 height
// u32 id of the object holding the data: a picture's image stream, a sound's sound data.
inline constexpr WORD KVF_TAG_DATA_OBJECT = 0xF54C;
// Counted name of a picture; also the marker word inside an alternative-text record.
inline constexpr WORD KVF_TAG_OBJECT_NAME = 0xF555;
inline constexpr WORD KVF_TAG_SOUND_REPEAT = 0xF557;
inline constexpr WORD KVF_TAG_SOUND_NO_WAIT = 0xF558;
inline constexpr WORD KVF_TAG_PARAGRAPH_SOUND_DATA = 0xF553; // u32 sound data object id
inline constexpr WORD KVF_TAG_FONT_FACE = 0xF559; // counted face name of an embedded font
inline constexpr WORD KVF_TAG_FONT_SECOND_TEXT = 0xF55D; // counted text, not read
inline constexpr WORD KVF_TAG_INFO_TEXT = 0xF55A; // counted text, not read
inline constexpr WORD KVF_TAG_IMPORT_TYPE = 0xF50E; // u16 object type imported
inline constexpr WORD KVF_TAG_LOCATION = 0xF50D; // location record
inline constexpr WORD KVF_TAG_LOCATION_WITH_OBJECT = 0xF556; // location record with an object id

// Button: flags, the blocks of the four states, the commands of a state.
inline constexpr WORD KVF_TAG_BUTTON_FLAGS = 0xF561;
inline constexpr WORD KVF_TAG_BUTTON_NORMAL_BEGIN = 0xF562;
inline constexpr WORD KVF_TAG_BUTTON_NORMAL_END = 0xF563;
inline constexpr WORD KVF_TAG_BUTTON_FOCUSED_BEGIN = 0xF564;
inline constexpr WORD KVF_TAG_BUTTON_FOCUSED_END = 0xF565;
inline constexpr WORD KVF_TAG_BUTTON_PRESSED_BEGIN = 0xF566;
inline constexpr WORD KVF_TAG_BUTTON_PRESSED_END = 0xF567;
inline constexpr WORD KVF_TAG_BUTTON_ACTIVATED_BEGIN = 0xF568;
inline constexpr WORD KVF_TAG_BUTTON_ACTIVATED_END = 0xF569;
inline constexpr WORD KVF_TAG_BUTTON_IGNORED_1 = 0xF56A; // taken and ignored
inline constexpr WORD KVF_TAG_BUTTON_IGNORED_2 = 0xF56B; // taken and ignored
inline constexpr WORD KVF_TAG_COMMAND_JUMP = 0xF56C; // u32 page id, u32 object id
inline constexpr WORD KVF_TAG_COMMAND_LINK = 0xF56D; // two texts with a leading word
inline constexpr WORD KVF_TAG_COMMAND_CLOSE_POPUP = 0xF56E;
inline constexpr WORD KVF_TAG_COMMAND_SHOW_OBJECT = 0xF5F9; // 6 bytes
// Stops the sounds: a button command and a stream control alike.
inline constexpr WORD KVF_TAG_SOUND_STOP = 0xF5D6;

// Content of page, block, text and canvas streams, read by the tag interpreter.
inline constexpr WORD KVF_TAG_ADVANCE_ACROSS_LINES = 0xF546; // u16 length
inline constexpr WORD KVF_TAG_ADVANCE_ALONG_LINE = 0xF547; // u16 length
inline constexpr WORD KVF_TAG_MOVE_BESIDE_BLOCK = 0xF548; // u16 mode: beside the last child block
inline constexpr WORD KVF_TAG_PUT_POSITION = 0xF549; // u16 x, u16 y, u32 sound object id
inline constexpr WORD KVF_TAG_NEW_LINE_AFTER_CONTENT = 0xF54D;
inline constexpr WORD KVF_TAG_PANES = 0xF54E; // count, gap, separator mode, width, colour
inline constexpr WORD KVF_TAG_VIEW_POINT = 0xF55B; // u16 x, u16 y
inline constexpr WORD KVF_TAG_RULED_LINE = 0xF573; // length, style, width, colour
inline constexpr WORD KVF_TAG_ITALIC_BEGIN = 0xF581;
inline constexpr WORD KVF_TAG_ITALIC_END = 0xF582;
inline constexpr WORD KVF_TAG_PARAGRAPH_BEGIN = 0xF5A1; // u32 paragraph attribute object id
inline constexpr WORD KVF_TAG_PARAGRAPH_END = 0xF5A2;
inline constexpr WORD KVF_TAG_GAIJI_BEGIN = 0xF5A5; // gaiji record
inline constexpr WORD KVF_TAG_GAIJI_END = 0xF5A6;
inline constexpr WORD KVF_TAG_BUTTON_BEGIN = 0xF5A7; // u32 button object id
inline constexpr WORD KVF_TAG_BUTTON_END = 0xF5A8;
inline constexpr WORD KVF_TAG_RUBY_GROUP_BEGIN = 0xF5A9; // ruby parts follow
inline constexpr WORD KVF_TAG_RUBY_GROUP_END = 0xF5AA;
inline constexpr WORD KVF_TAG_RUBY_BEGIN = 0xF5AB;
inline constexpr WORD KVF_TAG_RUBY_BASE = 0xF5AC; // the ruby base follows
inline constexpr WORD KVF_TAG_RUBY_TEXT = 0xF5AD; // the ruby text follows
inline constexpr WORD KVF_TAG_RUBY_END = 0xF5AE;
inline constexpr WORD KVF_TAG_YOKOMOJI_BEGIN = 0xF5B1;
inline constexpr WORD KVF_TAG_YOKOMOJI_END = 0xF5B2;
inline constexpr WORD KVF_TAG_TATE_BEGIN = 0xF5B3;
inline constexpr WORD KVF_TAG_TATE_END = 0xF5B4;
inline constexpr WORD KVF_TAG_NEKASE_BEGIN = 0xF5B5;
inline constexpr WORD KVF_TAG_NEKASE_END = 0xF5B6;
inline constexpr WORD KVF_TAG_SUP_BEGIN = 0xF5B7;
inline constexpr WORD KVF_TAG_SUP_END = 0xF5B8;
inline constexpr WORD KVF_TAG_SUB_BEGIN = 0xF5B9;
inline constexpr WORD KVF_TAG_SUB_END = 0xF5BA;
inline constexpr WORD KVF_TAG_KOMA_BEGIN = 0xF5BB; // a plain koma
inline constexpr WORD KVF_TAG_KOMA_END = 0xF5BC;
inline constexpr WORD KVF_TAG_EMP_DOTS_BEGIN = 0xF5BD;
inline constexpr WORD KVF_TAG_EMP_DOTS_END = 0xF5BE;
inline constexpr WORD KVF_TAG_EMP_LINE_BEGIN = 0xF5C1;
inline constexpr WORD KVF_TAG_EMP_LINE_END = 0xF5C2;
inline constexpr WORD KVF_TAG_DROP_CAP_BEGIN = 0xF5C3; // u16 line count
inline constexpr WORD KVF_TAG_DROP_CAP_END = 0xF5C4;
inline constexpr WORD KVF_TAG_FILL_REPEAT = 0xF5C5; // u16 character repeated to fill the line
inline constexpr WORD KVF_TAG_BOX_KOMA_BEGIN = 0xF5C6; // u16
inline constexpr WORD KVF_TAG_BOX_KOMA_END = 0xF5C7;
inline constexpr WORD KVF_TAG_AUTO_SPACING_BEGIN = 0xF5C8; // u16 count
inline constexpr WORD KVF_TAG_AUTO_SPACING_END = 0xF5C9;
inline constexpr WORD KVF_TAG_SPACE = 0xF5CA; // u16 length
inline constexpr WORD KVF_TAG_ALTERNATIVE_TEXT = 0xF5CB; // two texts with a marker
inline constexpr WORD KVF_TAG_INERT_VALUE = 0xF5CC; // u16 that the layout does not read
inline constexpr WORD KVF_TAG_PLOT = 0xF5D1; // plot record
inline constexpr WORD KVF_TAG_LINE_END = 0xF5D2;
inline constexpr WORD KVF_TAG_WAIT = 0xF5D4; // u16 wait time; also a show-order entry
inline constexpr WORD KVF_TAG_MOVE_OBJECT = 0xF5D7; // x0, y0, x1, y1, step count
inline constexpr WORD KVF_TAG_PLOT_TEXT = 0xF5D9; // plot text record
inline constexpr WORD KVF_TAG_FILL_COLOR = 0xF5F3; // u32 colour
inline constexpr WORD KVF_TAG_LINE_MODE = 0xF5F4; // u16 style
inline constexpr WORD KVF_TAG_MOVE_TO = 0xF5F5; // u16 x, u16 y
inline constexpr WORD KVF_TAG_LINE_TO = 0xF5F6; // u16 width, u16 height
inline constexpr WORD KVF_TAG_DRAW_BOX = 0xF5F7; // u16 width, u16 height
inline constexpr WORD KVF_TAG_DRAW_ELLIPSE = 0xF5F8; // u16 width, u16 height

// An undefined code has this code and size -1 in the table; it is never a valid tag.
inline constexpr WORD KVF_TAG_UNDEFINED = 0xF5FF;

// A unit of a stream is a tag when its high byte is that of the tag codes; the table is indexed
// by the low byte, the offset from the first code.
inline constexpr WORD KVF_TAG_CODE_FIRST = 0xF500;
constexpr bool KVFIsTagCode(WORD unit) { return (unit >> 8) == (KVF_TAG_CODE_FIRST >> 8); }
