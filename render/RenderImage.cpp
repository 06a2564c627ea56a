// Pictures of the book loaded into image records, for image boxes and backgrounds.
#include "render/RenderImage.h"

#include "bookfile/KVFImage.h"
#include "bookfile/KVFImport.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFReader.h"
#include "platform/CString.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"

#include <utility>

namespace {

// Turns picture objects of the open book into image records. LoadImageRecord takes the source rect
// and natural size from an image object and gets the bitmap through LoadPicture, which picks the
// decoder by object type. LoadBackgroundImage first resolves an object id, then goes through
// LoadImageRecord. ApplyImageFlags comes last, because it needs the bitmap and the final rect and
// size.
constexpr int kLoadPlain = 0;

std::shared_ptr<gfx::Bitmap> LoadPicture(CKVFObject* object)
{
    if (object->m_type == KVF_TYPE_IMAGE_STREAM)
        return CKVFBmpMemManager::LoadImageFromStream(static_cast<CKVFImageStream*>(object));
    if (object->m_type != KVF_TYPE_IMPORT)
        return nullptr;
    auto* import = static_cast<CKVFImport*>(object);
    if (!import->IsImageImport())
        return nullptr;
    if (!import->IsFileImport())
        return CKVFBmpMemManager::LoadImageFromImport(import);
    CString path;
    return import->GetImageFilePath(path) ? CKVFBmpMemManager::LoadImageFile(path.GetString()) : nullptr;
}

} // namespace

void FreeImageRecord(SRenderImage*& record)
{
    if (record) {
        record->Release();
        delete record;
        record = nullptr;
    }
}

int LoadImageRecord(SRenderImage* record, const CKVFImage* image)
{
    CKVFReader* reader = GetBookReader();
    // These tests come before the first write, so a refusal here leaves the record untouched; a
    // later failure leaves the rect and size filled in without a new bitmap.
    if (!record || !image || !reader || !GetDrawContext() || !image->m_pSourceRect || image->m_pictureId == 0)
        return 0;
    record->sourceLeft = image->m_pSourceRect->left();
    record->sourceTop = image->m_pSourceRect->top();
    record->sourceRight = image->m_pSourceRect->right();
    record->sourceBottom = image->m_pSourceRect->bottom();
    record->naturalWidth = image->GetNaturalWidth();
    record->naturalHeight = image->GetNaturalHeight();
    CKVFObject* picture = reader->GetObject(image->m_pictureId, kLoadPlain);
    if (!picture)
        return 0;
    std::shared_ptr<gfx::Bitmap> bitmap = LoadPicture(picture);
    // The object goes back to the reader before the result is tested, so a failed decode releases
    // it too.
    reader->ReleaseObject(picture);
    if (!bitmap)
        return 0;
    record->bitmap = std::move(bitmap);
    if (record->naturalWidth == 0 && record->naturalHeight == 0) {
        record->naturalWidth = record->bitmap->Width();
        record->naturalHeight = record->bitmap->Height();
    }
    // An all-zero source rect stands for the whole picture. This must follow the size fallback
    // above, whose result it copies.
    if (record->sourceLeft == 0 && record->sourceTop == 0 && record->sourceRight == 0 && record->sourceBottom == 0) {
        record->sourceRight = record->naturalWidth;
        record->sourceBottom = record->naturalHeight;
    }
    return 1;
}

int LoadBackgroundImage(SRenderImage* record, const KVFBackgroundRecord* pair)
{
    if (!record || !pair)
        return 0;
    record->backgroundMode = pair->mode();
    CKVFReader* reader = GetBookReader();
    if (!reader)
        return 0;
    CKVFObject* object = reader->GetObject(pair->imageId(), kLoadPlain);
    if (!object)
        return 0;
    int result = 0;
    if (object->m_type == KVF_TYPE_IMAGE) {
        result = LoadImageRecord(record, static_cast<const CKVFImage*>(object));
        // Scaling after the load keeps the source rect in bitmap pixels: a 200 by 300 picture gets
        // a natural size of 1440000 by 2160000 while sourceRight stays 200.
        record->naturalWidth *= 7200;
        record->naturalHeight *= 7200;
    }
    reader->ReleaseObject(object);
    return result;
}

bool ApplyImageFlags(SRenderImage& record, UINT flags)
{
    const UINT transforms = flags & ImageFlag::kTransforms;
    if (!transforms || record.appliedFlags || !record.bitmap)
        return false;
    std::shared_ptr<gfx::Bitmap> turned = CKVFBmpMemManager::RotateFlipBitmap(record.bitmap.get(), transforms);
    if (!turned)
        return false;
    // The record changes only once the new bitmap exists, so a failed transform leaves bitmap,
    // rect and size in agreement.
    record.bitmap = std::move(turned);
    record.appliedFlags = transforms;
    const LONG l = record.sourceLeft, t = record.sourceTop, r = record.sourceRight, b = record.sourceBottom;
    // In a 200 by 300 picture the rect 10, 20, 50, 80 turns into 220, 10, 280, 50, and the size
    // becomes 300 by 200. The mirrors below work on these turned values.
    if (transforms & ImageFlag::kTurn) {
        const LONG h = record.naturalHeight;
        record.sourceLeft = h - b;
        record.sourceTop = l;
        record.sourceRight = h - t;
        record.sourceBottom = r;
        std::swap(record.naturalWidth, record.naturalHeight);
    }
    if (transforms & ImageFlag::kMirrorX) {
        const LONG w = record.naturalWidth, left = record.sourceLeft;
        record.sourceLeft = w - record.sourceRight;
        record.sourceRight = w - left;
    }
    if (transforms & ImageFlag::kMirrorY) {
        const LONG h = record.naturalHeight, top = record.sourceTop;
        record.sourceTop = h - record.sourceBottom;
        record.sourceBottom = h - top;
    }
    return true;
}
