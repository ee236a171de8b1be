#pragma once
// What a chord-variation player asks of the style that owns it: the style parameters of
// the current element and chord, the decoder pool its patterns read their streams from,
// and where level, glue and track-memory changes go.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/Utils/VarixTypes.h"
#include "Varix/Libs/ArrLib/StyleResData.h"

class CSerializedObjPool;
class CVariator;

class IVarOwnerBase {
 public:
  // The owner's answer for the current element and chord. The per-track tables point
  // into the style header and the owner's context; a null table reads as neutral (zeros,
  // full key range).
  struct SVarParams {
    CChord m_oPrevChord;
    CChord m_oChord;
    BYTE m_byChordByte = 64;
    int8_t m_chChordTransposition = 0;
    const int8_t* m_pkcTrackMemory = nullptr;
    BYTE m_byNumerator = 4;
    BYTE m_byDenomExp = 2;
    BYTE m_abyDrumRemap[3] = {0, 0, 0};  // table index, snare and kick designation
    BYTE m_byBassFollowsChord = 1;
    BYTE byNumTracks = SStyleElement::knTracks;
    const DWORD* m_pkdwNTT = nullptr;
    const DWORD* m_pkdwNTTMode = nullptr;
    const BYTE* m_pkbyKeyRangeEnable = nullptr;
    const SKeyRange* m_pktKeyRange = nullptr;
    const int8_t* m_pkcTranspWindow = nullptr;
    const BYTE* m_pkbyTensionEnable = nullptr;
    const BYTE* m_pkbyDrumRemapEnable = nullptr;
    const int8_t* m_pkcVelocityOffset = nullptr;
    const BYTE* m_pkbyTimingSpread = nullptr;
    const int8_t* m_pkcCapo = nullptr;
    const DWORD* m_pkdwStringRangeFirst = nullptr;
    const DWORD* m_pkdwStringRangeSecond = nullptr;
  };

  virtual void GetVarParams(CVariator* poPlayer, SVarParams& rtParams) = 0;
  virtual CSerializedObjPool* GetDecoderPool() = 0;
  virtual void OnVarLevel(BYTE byLevel) = 0;
  // The track's glue preparation is given up: its tracer gets its notes back.
  virtual void CancelGlue(BYTE byTrack) = 0;
  virtual void SetTrackMemory(BYTE byTrack, int8_t chValue) = 0;

 protected:
  ~IVarOwnerBase() = default;
};
