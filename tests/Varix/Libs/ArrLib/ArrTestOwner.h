/*
 * Supplies arrangement code with an owner whose answers a test controls. The arrangement asks
 * through the CArrOwner interface and gets a copy of the matching public field, so a test changes
 * the field and the next query returns the new value. Queries without a field answer zero or null,
 * and the two notifications do nothing.
 */
#pragma once
// A pattern player stand-in for arrangement tests: answers from plain fields.
#include "Varix/Libs/ArrLib/ArrOwner.h"

namespace arrtest {

class CTestArrOwner : public CArrOwner {
 public:
  void GetDrumRemap(SDrumRemap& rtRemap) override { rtRemap = m_tRemap; }
  void GetArrangeParams(SArrangeParams& rtParams) override { rtParams = m_tArrange; }
  void GetNTTParams(SNTTParams& rtParams) override { rtParams = m_tNTT; }
  int8_t GetCapo() override { return 0; }
  void GetPrevChord(CChord& roChord) override { roChord = m_oPrevChord; }
  CChord GetOrigChord() override { return m_oOrigChord; }
  BYTE GetTensionEnable() override { return m_byTensions; }
  BYTE GetBassFollowsChord() override { return m_byBassFollows; }
  BYTE GetScriptTableId() override { return 0; }
  int GetWheel() override { return 0; }
  CTrackBase* GetTrack() override { return nullptr; }
  void OnChordParams() override {}
  DWORD GetStringRangeFirst() override { return 0; }
  DWORD GetStringRangeSecond() override { return 0; }
  TTICK TicksToNextEvent() override { return 0; }
  int8_t GetTrackMemory() override { return 0; }
  void SetTrackMemory(int8_t) override {}
  const CLinkedEvent* GetNextEvents() override { return nullptr; }

  SDrumRemap m_tRemap;
  // Only the chord is given, as type 0 on root 0; the other members keep their defaults.
  SArrangeParams m_tArrange{CChord(static_cast<CChord::EChordType>(0), 0, 0)};
  SNTTParams m_tNTT;
  CChord m_oPrevChord;
  CChord m_oOrigChord{CChord(static_cast<CChord::EChordType>(0), 0, 0)};
  BYTE m_byTensions = 1;
  BYTE m_byBassFollows = 1;
};

// A negative bass means the root is also the bass: Chord(7, 9) has bass 9, while Chord(0, 0, 0,
// 10) names bass 0 in order to reach the tension.
inline CChord Chord(int nType, int nRoot, int nBass = -1, int nTension = 0) {
  return CChord(static_cast<CChord::EChordType>(nType), static_cast<BYTE>(nRoot),
                static_cast<BYTE>(nBass < 0 ? nRoot : nBass), static_cast<BYTE>(nTension));
}

}  // namespace arrtest
