#pragma once
// What a pattern player asks of the chord-variation player that owns it: its router track
// and decoder, and the style parameters of its logical track for the current element and
// chord.
#include <cstdint>

#include "Varix/Libs/ArrLib/ArrOwner.h"

class CDecBase;
class CPatBase;

class IPatOwnerBase {
 public:
  // The router track of the pattern's logical track and a new decoder of its stream; the
  // caller owns the decoder.
  virtual void GetInOutObjects(CPatBase* poPattern, CTrackBase*& rpoTrack, CDecBase*& rpoDecoder) = 0;
  virtual void GetArrangeParams(CPatBase* poPattern, SArrangeParams& rtParams) = 0;
  virtual void GetNTTParams(CPatBase* poPattern, SNTTParams& rtParams) = 0;
  virtual void GetDrumRemap(CPatBase* poPattern, SDrumRemap& rtRemap) = 0;
  virtual BYTE GetTensionEnable(CPatBase* poPattern) = 0;
  virtual BYTE GetBassFollowsChord(CPatBase* poPattern) = 0;
  virtual void GetPrevChord(CPatBase* poPattern, CChord& roChord) = 0;
  virtual BYTE GetTimingSpread(CPatBase* poPattern) = 0;
  virtual int8_t GetCapo(CPatBase* poPattern) = 0;
  virtual DWORD GetStringRangeFirst(CPatBase* poPattern) = 0;
  virtual DWORD GetStringRangeSecond(CPatBase* poPattern) = 0;
  virtual int8_t GetTrackMemory(CPatBase* poPattern) = 0;
  virtual void SetTrackMemory(CPatBase* poPattern, int8_t chValue) = 0;

 protected:
  ~IPatOwnerBase() = default;
};
