// The category table file and the default categories.
#include "shelf/MgrTagFile.h"

#include "shelf/ShelfFile.h"

#include "platform/ByteOrder.h"
#include "platform/FileApi.h"

#include <cstring>
#include <new>

namespace {

// The order here fixes the IDs: MakeDefaultCategories numbers the names from 1. Each name must fit
// in 16 UTF-16 units, as it is copied whole into the node's fixed array, and the number of names
// must match kDefaultCategoryCount, or the loop would meet null pointers.
const char16_t* const kDefaultNames[kDefaultCategoryCount] = {
    u"Mystery/Horror",
    u"Sci-Fi Fantasy",
    u"歴史時代小説",
    u"恋愛小説",
    u"文芸一般",
    u"政治・経済・国際",
    u"ノンフィクション",
    u"スポーツ",
    u"旅・紀行",
    u"官能",
    u"コミック",
    u"辞書",
    u"歴史・地理",
    u"学芸一般",
    u"コンピュータ・インターネット",
    u"語学・資格・教養",
    u"趣味・実用",
};

// One node from 40 bytes; null when its name length passes 32.
CategoryTableNode* ReadTagRecord(const BYTE* bytes)
{
    const WORD nameLength = LoadLE16(bytes + 4);
    // Keeps the copy below within the node's array.
    if (nameLength > 2 * kCategoryNameUnits)
        return nullptr;
    auto* node = new CategoryTableNode;
    node->id = LoadLE16(bytes);
    node->order = LoadLE16(bytes + 2);
    node->nameLength = nameLength;
    // An odd length loses its last byte here: 5 bytes give 2 units. The node's array starts zeroed
    // and has one unit more than the longest name, so the text is always terminated.
    const std::u16string name = LoadUtf16(bytes + 6, nameLength / 2);
    std::memcpy(node->name, name.data(), name.size() * 2);
    node->bookCount = LoadLE16(bytes + 38);
    return node;
}

} // namespace

void FreeCategoryList(CategoryTableNode* nodes)
{
    while (nodes) {
        // Fetched before the delete, as the node cannot be read afterwards.
        CategoryTableNode* next = nodes->next;
        delete nodes;
        nodes = next;
    }
}

int CMgrTagFile::ReadTagFile(CategoryTableNode** nodes) const
{
    *nodes = nullptr;
    std::vector<BYTE> bytes;
    // An empty file passes, since 0 is a multiple of 40, and yields a null list.
    if (ReadShelfFile(m_path, &bytes) != ShelfFileRead::Read || bytes.size() % kCategoryRecordBytes != 0)
        return TAG_READ_INVALID;
    CategoryTableNode* head = nullptr;
    // Points to the link to fill next, so the first node needs no special case and file order is
    // kept.
    CategoryTableNode** tail = &head;
    try {
        for (size_t at = 0; at < bytes.size(); at += kCategoryRecordBytes) {
            CategoryTableNode* node = ReadTagRecord(bytes.data() + at);
            if (!node) {
                FreeCategoryList(head);
                return TAG_READ_INVALID;
            }
            *tail = node;
            tail = &node->next;
        }
    } catch (const std::bad_alloc&) {
        FreeCategoryList(head);
        return TAG_READ_INVALID;
    }
    *nodes = head;
    return TAG_READ_OK;
}

int CMgrTagFile::WriteTagFile(const CategoryTableNode* nodes) const
{
    std::vector<BYTE> bytes;
    for (const CategoryTableNode* node = nodes; node; node = node->next) {
        AppendLE16(bytes, node->id);
        AppendLE16(bytes, node->order);
        AppendLE16(bytes, node->nameLength);
        // Writes all 16 units whatever the name's length, which keeps each record at 2 + 2 + 2 +
        // 32 + 2 = 40 bytes.
        AppendUtf16(bytes, node->name, kCategoryNameUnits);
        AppendLE16(bytes, node->bookCount);
    }
    const DWORD error = ReplaceShelfFile(m_path, bytes);
    if (error == ERROR_SUCCESS)
        return TAG_WRITE_OK;
    return IsMediumError(error) ? TAG_WRITE_MEDIUM_ERROR : TAG_WRITE_FAILED;
}

CategoryTableNode* CMgrTagFile::LoadOrCreateTagFile() const
{
    CategoryTableNode* nodes = nullptr;
    if (ReadTagFile(&nodes) == TAG_READ_OK)
        return nodes;
    nodes = MakeDefaultCategories();
    // The result is ignored: the caller gets the default list even when it could not be stored.
    WriteTagFile(nodes);
    return nodes;
}

CategoryTableNode* CMgrTagFile::MakeDefaultCategories()
{
    CategoryTableNode* head = nullptr;
    CategoryTableNode** tail = &head;
    WORD id = 1;
    for (const char16_t* name : kDefaultNames) {
        auto* node = new CategoryTableNode;
        // Numbering starts at 1 because 0 is the catch-all category; the third name gets ID 3 and
        // order 3.
        node->id = node->order = id++;
        const size_t units = std::char_traits<char16_t>::length(name);
        std::memcpy(node->name, name, units * 2);
        node->nameLength = static_cast<WORD>(units * 2);
        *tail = node;
        tail = &node->next;
    }
    return head;
}

BOOL CMgrTagFile::DeleteTagFile() const
{
    // A read-only file could not be deleted.
    SetFileAttributesA(m_path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(m_path);
}
