// The object class of each object type.
#include "bookfile/KVFBlock.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFButton.h"
#include "bookfile/KVFFont.h"
#include "bookfile/KVFHeaderFooter.h"
#include "bookfile/KVFImage.h"
#include "bookfile/KVFImport.h"
#include "bookfile/KVFObjectInfo.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFParagraphAtr.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFPopUpWin.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFSound.h"
#include "bookfile/KVFText.h"

// Turns an object type into a new, empty object of the class that can read its tags. The caller
// owns the result and deletes it through the virtual destructor of CKVFObject. The type is not
// handed to the constructor, so where two types share a class the caller has to record which one
// it asked for. Further reading goes through the virtual ApplyTag and, for classes with a stream,
// GetStreamPart.
CKVFObject* CreateKVFObject(WORD type)
{
    switch (type) {
    case KVF_TYPE_PAGE_TREE:
        return new CKVFPageTree;
    case KVF_TYPE_PAGE:
        return new CKVFPage;
    // Both types give the same class, so the object's class alone cannot tell a header from a
    // footer.
    case KVF_TYPE_HEADER:
    case KVF_TYPE_FOOTER:
        return new CKVFHeaderFooter;
    case KVF_TYPE_PAGE_ATR:
        return new CKVFPageAtr;
    case KVF_TYPE_BLOCK:
        return new CKVFBlock;
    case KVF_TYPE_BLOCK_ATR:
        return new CKVFBlockAtr;
    case KVF_TYPE_MINI_PAGE:
        return new CKVFMiniPage;
    case KVF_TYPE_BLOCK_LIST:
        return new CKVFBlockList;
    case KVF_TYPE_TEXT:
        return new CKVFText;
    case KVF_TYPE_TEXT_ATR:
        return new CKVFTextAtr;
    case KVF_TYPE_CANVAS:
        return new CKVFCanvas;
    case KVF_TYPE_PARAGRAPH_ATR:
        return new CKVFParagraphAtr;
    case KVF_TYPE_POPUP_WIN:
        return new CKVFPopUpWin;
    case KVF_TYPE_SIMPLE_TEXT:
        return new CKVFSimpleText;
    case KVF_TYPE_IMAGE:
        return new CKVFImage;
    case KVF_TYPE_IMAGE_STREAM:
        return new CKVFImageStream;
    case KVF_TYPE_IMPORT:
        return new CKVFImport;
    case KVF_TYPE_BUTTON:
        return new CKVFButton;
    case KVF_TYPE_WINDOW:
        return new CKVFWindow;
    case KVF_TYPE_SOUND:
        return new CKVFSound;
    // These two also share one class, although KVFScramblesHeadOnly treats their streams
    // differently: the type still matters after creation.
    case KVF_TYPE_SOUND_DATA:
    case KVF_TYPE_TOC:
        return new CKVFPlaneStream;
    case KVF_TYPE_FONT:
        return new CKVFFont;
    case KVF_TYPE_OBJECT_INFO:
        return new CKVFObjectInfo;
    case KVF_TYPE_BOOK_ATR:
        return new CKVFBookAtr;
    // Numbers without a class, such as 15, 16, 24 and 27, which the enum skips, end here; callers
    // must be ready for null.
    default:
        return nullptr;
    }
}
