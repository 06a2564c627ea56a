// The set-bit rule of attribute objects, shared by their classes: tables of the fields a tag
// fills, the rule that the first value of a field wins, the merge of the fields another object
// has set, and the merge of a linked attribute object.
#pragma once

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"

template <typename Atr, typename Value>
struct KVFSetBitField {
    WORD code;
    DWORD bit;
    Value Atr::*field;
};

// Fills the field of the tag's code when its bit is clear and sets the bit; TRUE when the code is
// one of the table (the tag is then taken, whether or not it filled the field).
template <typename Atr, typename Value, size_t N>
bool KVFApplySetBitField(Atr& atr, DWORD& setBits, const tagKVFTag& tag, const KVFSetBitField<Atr, Value> (&fields)[N])
{
    for (const auto& f : fields) {
        if (tag.code != f.code)
            continue;
        if (!(setBits & f.bit)) {
            atr.*f.field = static_cast<Value>(tag.GetValue());
            setBits |= f.bit;
        }
        return true;
    }
    return false;
}

// Copies the fields of the table whose bits are in wanted.
template <typename Atr, typename Value, size_t N>
void KVFMergeSetBitFields(Atr& atr, const Atr& other, DWORD wanted, const KVFSetBitField<Atr, Value> (&fields)[N])
{
    for (const auto& f : fields)
        if (wanted & f.bit)
            atr.*f.field = other.*f.field;
}

// Loads the attribute object that link names (mode 4: the caller holds the reader's lock) and
// merges it into atr; FALSE when it is not an Atr or a class derived from it.
template <typename Atr>
BOOL KVFMergeLinkedAttributes(CKVFReader* reader, DWORD link, Atr& atr)
{
    CKVFObject* linked = reader ? reader->GetObject(link, KVF_LOAD_LOCKED) : nullptr;
    const Atr* attributes = dynamic_cast<const Atr*>(linked);
    if (attributes)
        atr.MergeFrom(*attributes);
    if (reader)
        reader->ReleaseObject(linked);
    return attributes != nullptr;
}

// Set while a new attribute object looks up the open book's defaults, so that a book whose root
// is not a book attribute object (but one whose construction looks the defaults up again) cannot
// make the lookup recurse.
inline thread_local bool t_kvfTakingBookDefaults = false;

// The book a new attribute object takes its defaults from. An object that a thread other than
// the book's opener builds (the preload thread, a search worker) takes them from the reader that
// builds it; otherwise from the open book that the reader window publishes, whose slot only the
// window's thread sets and reads.
inline CKVFReader* KVFBookForDefaults()
{
    CKVFReader* building = CKVFReader::BuildingReader();
    if (building && !building->IsOpenerThread())
        return building;
    return CurrentReaderSlot ? *CurrentReaderSlot : nullptr;
}

// Calls take(reader, book) with the attribute object of that book; nothing when no book is open,
// the root is not a book attribute object, or a lookup is already under way on this thread.
template <typename Take>
void KVFTakeBookDefaults(Take take)
{
    CKVFReader* reader = KVFBookForDefaults();
    if (!reader || !reader->m_pFileHeader || t_kvfTakingBookDefaults)
        return;
    struct Guard {
        Guard() { t_kvfTakingBookDefaults = true; }
        ~Guard() { t_kvfTakingBookDefaults = false; }
    };
    CKVFObject* root;
    {
        Guard guard;
        root = reader->GetObject(reader->m_pFileHeader->rootObjectId, KVF_LOAD_NORMAL);
    }
    if (root && root->m_type == KVF_TYPE_BOOK_ATR)
        take(*reader, *static_cast<const CKVFBookAtr*>(root));
    reader->ReleaseObject(root);
}
