// The book reader's exception: a CException with an error code; code 1 is a damaged book.
#pragma once

#include "platform/Exception.h"

#define KVF_STRING_DAMAGED_BOOK 6302

class CKVFException : public CException {
public:
    enum { damagedBook = 1 };

    explicit CKVFException(int errorCode, BOOL autoDelete = TRUE) : CException(autoDelete), m_nErrorCode(errorCode) {}

    // Code 1 gives string 6302; any other code the base's empty text and FALSE.
    BOOL GetErrorMessage(char* text, UINT maxChars, UINT* helpContext = nullptr) const override;

    int m_nErrorCode;
};

// Throws a new CKVFException with the code.
[[noreturn]] void ThrowKVFException(int errorCode);
