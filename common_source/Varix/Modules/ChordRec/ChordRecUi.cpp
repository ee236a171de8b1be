/*
 * Queues a pointer to the live chord word, not a copy, so the reader gets the value current when
 * it reads, and the word must outlive the queued messages.
 */
#include "Varix/Modules/ChordRec/ChordRecUi.h"

#include "Varix/Interfaces/TMI/EngineHooks.h"

static_assert(sizeof(std::atomic<DWORD>) == sizeof(DWORD) && std::atomic<DWORD>::is_always_lock_free,
              "the posted chord word is read as one 32-bit atomic");

void PostChordToUi(const std::atomic<DWORD>* pkaChord) {
  ui_core::QueueEntry oEntry;
  oEntry.setPointer(ui_core::Message_Chord, pkaChord, nullptr);
  CEngineHooks::Get().postMessage(oEntry);
}

DWORD ReadPostedChord(const void* pkvChord) {
  DWORD dwWord = 0;
  ui_core::readPostedChord(reinterpret_cast<uintptr_t>(pkvChord), dwWord);
  return dwWord;
}
