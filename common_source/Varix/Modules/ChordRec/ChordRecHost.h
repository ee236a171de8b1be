#pragma once
// What the chord recogniser needs of the task it runs in: its out-links, the user
// interface, its router track and its own period and suspension.
#include <atomic>

#include "Varix/Kernel/Utils/VarixTypes.h"

class IChordRecHost {
 public:
  virtual ~IChordRecHost() = default;

  // "ChordOut" kind 0 {word, velocity, transposition}, and kind 1 without payload.
  virtual void SendChord(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) = 0;
  virtual void SendChordKind1() = 0;
  // "ChrdOutAlways" kind 0.
  virtual void SendChordAlways(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) = 0;
  // The chord message to the user interface, which reads the word later through the pointer.
  virtual void PostChord(const std::atomic<DWORD>* pkaChord) = 0;

  // Chord notes on the router's track 0: collected, then sent as one list.
  virtual void PutNote(BYTE byCode, BYTE byKey, BYTE byVelocity) = 0;
  virtual void FlushNotes() = 0;

  virtual int32_t GetLevelPeriodMs() = 0;
  virtual WORD GetPeriod() = 0;
  // Sets the period and restarts the countdown.
  virtual void SetPeriod(WORD wRuns) = 0;
  virtual void Suspend(bool bOn) = 0;
};
