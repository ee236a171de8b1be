#pragma once
// What a track arrangement asks of the pattern player that contains it. The player answers
// most questions by passing them on to its chord-variation player (IPatOwnerBase) with its
// own logical track number.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CLinkedEvent;
class CTrackBase;

// Chord data that travels with every chord change, and the track's note range and
// velocity offset.
struct SArrangeParams {
  CChord m_oChord;
  BYTE m_byChordByte = 64;
  int8_t m_chNTT3Transposition = 0;
  int8_t m_chRangeLow = 0;
  int8_t m_chRangeHigh = 127;
  int8_t m_chVelocityOffset = 0;
};

// Which note transposition table, whether it is used on top of a step to the new root
// (mode 1), and how far the pattern may move up.
struct SNTTParams {
  int32_t eNTT = 0;
  DWORD dwNTTMode = 0;
  int8_t chWindow = 8;
};

// Drum remap table and the designations of the kick and snare families.
struct SDrumRemap {
  BYTE byDrumRemapTableIdx = 0;
  BYTE bySnareDesigTableIdx = 0;
  BYTE byKickDesigTableIdx = 0;
};

class CArrOwner {
 public:
  virtual void GetDrumRemap(SDrumRemap& rtRemap) = 0;
  virtual void GetArrangeParams(SArrangeParams& rtParams) = 0;
  virtual void GetNTTParams(SNTTParams& rtParams) = 0;
  virtual int8_t GetCapo() = 0;
  virtual void GetPrevChord(CChord& roChord) = 0;
  // The chord the pattern was recorded for.
  virtual CChord GetOrigChord() = 0;
  virtual BYTE GetTensionEnable() = 0;
  virtual BYTE GetBassFollowsChord() = 0;
  virtual BYTE GetScriptTableId() = 0;
  virtual int GetWheel() = 0;
  virtual CTrackBase* GetTrack() = 0;
  virtual void OnChordParams() = 0;
  virtual DWORD GetStringRangeFirst() = 0;
  virtual DWORD GetStringRangeSecond() = 0;
  virtual TTICK TicksToNextEvent() = 0;
  virtual int8_t GetTrackMemory() = 0;
  virtual void SetTrackMemory(int8_t chValue) = 0;
  virtual const CLinkedEvent* GetNextEvents() = 0;

 protected:
  ~CArrOwner() = default;
};
