// Picture, sound, font, button and import objects in the object dump.
#include "tools/kvfdump/MediaDump.h"

#include "bookfile/KVFButton.h"
#include "bookfile/KVFFont.h"
#include "bookfile/KVFImage.h"
#include "bookfile/KVFImport.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFSound.h"
#include "bookfile/KVFTagCodes.h"
#include "tools/kvfdump/JsonWriter.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A null text leaves the key out altogether, while an empty one gives an empty string. The length
// counts bytes, so it is halved for UTF-16 units: 12 bytes make 6 characters.
void WriteCountedText(JsonWriter& json, const char* key, const KVFCountedText* text)
{
    if (text)
        json.Key(key).String(std::u16string_view(text->Text(), text->length / 2));
}

// Six characters and the terminator are the longest result for a 16-bit code, so the buffer of 8
// holds it.
std::string CodeName(WORD code)
{
    char name[8];
    std::snprintf(name, sizeof name, "0x%04X", code);
    return name;
}

// The form of the parameter follows from the code and size: a link gives a word and two texts,
// more than four bytes give an array of byte values, and one to four bytes give a single number.
// With a size of zero or less only the code is written.
void WriteCommand(JsonWriter& json, const tagKVFCmdParamSet& command)
{
    json.BeginObject().Key("code").String(CodeName(command.code));
    // Tested before the size, so that a link's record is not written as plain bytes when it is
    // longer than four.
    if (command.code == KVF_TAG_COMMAND_LINK && command.GetParam()) {
        const auto* texts = static_cast<const KVFTwoTextsRecord*>(command.GetParam());
        json.Key("word").Number(texts->word);
        json.Key("text1").String(std::u16string_view(texts->text1, texts->length1 / 2));
        json.Key("text2").String(std::u16string_view(texts->text2, texts->length2 / 2));
    } else if (command.size > 4 && command.GetParam()) {
        const BYTE* bytes = static_cast<const BYTE*>(command.GetParam());
        json.Key("parameter").BeginArray();
        for (int32_t i = 0; i < command.size; ++i)
            json.Number(bytes[i]);
        json.EndArray();
    } else if (command.size > 0) {
        json.Key("value").Number(command.GetValue());
    }
    json.EndObject();
}

// Adds its members to the object the caller has open. Each state gets an entry even when it has no
// commands, so the position in the array matches the state index.
void WriteButton(JsonWriter& json, const CKVFButton& button)
{
    // Indexed by state number, so the order here must follow the order of m_statePictureIds and
    // m_commands.
    static const char* const kStateNames[KVF_BUTTON_STATE_COUNT] = {"normal", "focused", "pressed", "activated"};
    json.Key("buttonFlags").Number(button.m_buttonFlags);
    json.Key("states").BeginArray();
    for (int state = 0; state < KVF_BUTTON_STATE_COUNT; ++state) {
        json.BeginObject().Key("state").String(kStateNames[state]);
        json.Key("pictureId").Number(button.m_statePictureIds[state]);
        json.Key("commands").BeginArray();
        // GetNext returns the current command and moves pos on, so the loop has no step of its own
        // and an empty list gives an empty array.
        for (POSITION pos = button.m_commands[state].GetHeadPosition(); pos;)
            WriteCommand(json, *button.m_commands[state].GetNext(pos));
        json.EndArray().EndObject();
    }
    json.EndArray();
}

// Without a location record only the import type is written. With one, the numeric kind stands
// beside its name, so a kind outside the table can still be told from the dump.
void WriteImport(JsonWriter& json, const CKVFImport& import)
{
    json.Key("importType").Number(import.m_importType);
    const KVFLocationRecord* location = import.m_pLocation;
    if (!location)
        return;
    static const char* const kKindNames[] = {"unknown", "url", "bookId", "file"};
    json.Key("location").BeginObject();
    json.Key("tag").String(CodeName(location->code));
    json.Key("kind").Number(location->kind);
    // The bound keeps the index inside kKindNames; a larger kind is named "unknown", as kind 0 is.
    json.Key("kindName").String(location->kind <= KVF_LOCATION_FILE ? kKindNames[location->kind] : "unknown");
    json.Key("text").String(std::u16string_view(location->Text(), location->length / 2));
    // Only this form of the record is read for an object id; for other codes the member is left
    // out.
    if (location->code == KVF_TAG_LOCATION_WITH_OBJECT)
        json.Key("objectId").Number(location->objectId);
    json.EndObject();
}

} // namespace

// m_type alone picks the class for each static_cast, which is not checked at run time, so a case
// must name the class the reader builds for that type. The caller has the JSON object open and
// closes it after adding the stream.
BOOL WriteMediaObjectJson(JsonWriter& json, const CKVFObject& object)
{
    switch (object.m_type) {
    case KVF_TYPE_IMAGE: {
        const auto& image = static_cast<const CKVFImage&>(object);
        // The rectangle is optional, and its key is missing when the image has none; the natural
        // size is written either way.
        if (const KVFSourceRect* rect = image.m_pSourceRect) {
            json.Key("sourceRect").BeginObject();
            json.Key("left").Number(rect->left()).Key("top").Number(rect->top());
            json.Key("right").Number(rect->right()).Key("bottom").Number(rect->bottom());
            json.EndObject();
        }
        json.Key("naturalWidth").Number(image.GetNaturalWidth());
        json.Key("naturalHeight").Number(image.GetNaturalHeight());
        WriteCountedText(json, "name", image.m_pName);
        json.Key("pictureId").Number(image.m_pictureId);
        return TRUE;
    }
    case KVF_TYPE_IMAGE_STREAM:
        WriteCountedText(json, "name", static_cast<const CKVFImageStream&>(object).m_pName);
        return TRUE;
    case KVF_TYPE_SOUND: {
        const auto& sound = static_cast<const CKVFSound&>(object);
        json.Key("soundDataId").Number(sound.m_soundDataId);
        json.Key("repeatCount").Number(sound.m_repeatCount);
        json.Key("noWait").Number(sound.m_noWait);
        return TRUE;
    }
    case KVF_TYPE_FONT: {
        const auto& font = static_cast<const CKVFFont&>(object);
        WriteCountedText(json, "faceName", font.m_pFaceName);
        WriteCountedText(json, "secondText", font.m_pSecondText);
        return TRUE;
    }
    case KVF_TYPE_BUTTON:
        WriteButton(json, static_cast<const CKVFButton&>(object));
        return TRUE;
    case KVF_TYPE_IMPORT:
        WriteImport(json, static_cast<const CKVFImport&>(object));
        return TRUE;
    default:
        return FALSE;
    }
}
