// What the book file reader needs of the application: the settings object with its book
// management facade, the slot through which the reader document publishes the open book, and the
// structured-exception translator of every worker thread. The application fills these in; until
// then the reader finds no current book and no facade.
#pragma once

#include "app/BookManagementFacade.h"

class CKVFReader;

class CAppEnvironment {
public:
    virtual ~CAppEnvironment() = default;
    // The application's facade; never null while the application runs.
    virtual CBookManagementFacade* GetFacade() = 0;

    // The settings singleton; null while no application object has made one.
    static CAppEnvironment* GetInstance() { return s_pInstance; }
    static void SetInstance(CAppEnvironment* environment) { s_pInstance = environment; }

private:
    static inline CAppEnvironment* s_pInstance = nullptr;
};

// Points at the reader document's CKVFReader pointer while a book is open; null, or pointing at
// null, while none is.
inline CKVFReader** CurrentReaderSlot = nullptr;

// The calling thread's message text, cleared when the translator is installed.
inline thread_local char ThreadMessageText[512] = {};

// Installs the structured-exception translator on the calling thread. Hardware faults cannot be
// turned into exceptions on this platform, so it only clears the thread's message text.
inline void InstallSETranslator() { ThreadMessageText[0] = '\0'; }
