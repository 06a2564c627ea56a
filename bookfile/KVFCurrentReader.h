// The slot through which the reader document publishes the open book.
#pragma once

class CKVFReader;

// Points at the reader document's CKVFReader pointer while a book is open; null, or pointing at
// null, while none is.
inline CKVFReader** CurrentReaderSlot = nullptr;
