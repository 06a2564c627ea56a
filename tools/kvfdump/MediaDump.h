// Picture, sound, font, button and import objects in the object dump of kvfdump.
#pragma once

#include "platform/Types.h"

class CKVFObject;
class JsonWriter;

// Writes the members of a picture, picture stream, sound, font, button or import object into the
// current JSON object: a button's four states with their commands, an import's location. FALSE,
// writing nothing, for any other class.
BOOL WriteMediaObjectJson(JsonWriter& json, const CKVFObject& object);
