/*
 * Throws the reader's error codes as exceptions and supplies the damaged-book message, keeping the
 * base class's result for other codes or a missing string.
 */
#include "bookfile/KVFException.h"

#include "res/StringTable.h"

BOOL CKVFException::GetErrorMessage(char* text, UINT maxChars, UINT* helpContext) const
{
    BOOL result = CException::GetErrorMessage(text, maxChars, helpContext);
    if (m_nErrorCode == damagedBook) {
        if (const char* message = LoadResString(KVF_STRING_DAMAGED_BOOK))
            return CopyMessage(message, text, maxChars, helpContext);
    }
    return result;
}

void ThrowKVFException(int errorCode) { throw new CKVFException(errorCode); }
