#pragma once
// The per-player transformation of pattern events to the current chord. Each pattern
// player contains one and is its owner. The process operations take a single channel
// message and answer whether it was arranged; an arrangement may link further events of
// its own (tension notes) after it.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CArrOwner;
class CLinkedEvent;

class CTrackArrangement {
 public:
  enum EKind : int { kindDrum = 0, kindBass = 1, kindAccomp = 2, kindGuitar = 3 };

  CTrackArrangement() = default;
  virtual ~CTrackArrangement() = default;
  CTrackArrangement(const CTrackArrangement&) = delete;
  CTrackArrangement& operator=(const CTrackArrangement&) = delete;

  virtual BOOL ProcessNoteOn(CLinkedEvent& roEvent) = 0;
  virtual BOOL ProcessNoteOff(CLinkedEvent& roEvent) = 0;
  virtual BOOL ProcessSoundOn(CLinkedEvent& roEvent) = 0;
  virtual BOOL HasChord() const = 0;
  virtual void RefreshParameters() = 0;
  virtual void SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) = 0;
  virtual BOOL SetOwner(CArrOwner* poOwner) = 0;
  // Hooks for the guitar arrangement; the others ignore them.
  virtual void OnPatternHook(DWORD) {}
  virtual void ClearPatternChord() {}
  virtual int GetKind() const = 0;
  virtual void PrepareSeek() {}
};
