// The structured-exception translator of worker threads and the thread's message text.
#pragma once

// The calling thread's message text, cleared when the translator is installed.
inline thread_local char ThreadMessageText[512] = {};

// Installs the structured-exception translator on the calling thread. Hardware faults cannot be
// turned into exceptions on this platform, so it only clears the thread's message text.
inline void InstallSETranslator() { ThreadMessageText[0] = '\0'; }
