#pragma once
// The drum arrangement: drum and percussion patterns ignore the chord; every key goes
// through one of eight remap tables, where the kick and snare families can be redesignated
// to one of four alternative instruments.
#include "Varix/Libs/ArrLib/ArrOwner.h"
#include "Varix/Libs/ArrLib/TrackArrangement.h"

class CDrumTrackArrangement : public CTrackArrangement {
 public:
  static constexpr unsigned sm_kuNumOfDrumMappingTables = 8;
  static constexpr unsigned sm_kuNumOfDesignations = 4;
  static constexpr unsigned sm_kuNumOfDesignationRows = 8;
  // A remap byte with this bit names a family row instead of a key.
  static constexpr BYTE sm_kbyFamilyFlag = 0x80;
  static constexpr BYTE sm_kbySnareFlag = 0x40;
  static constexpr BYTE sm_kbyRowMask = 0x3F;

  CDrumTrackArrangement() = default;

  BOOL ProcessNoteOn(CLinkedEvent& roEvent) override { return ProcessDrumNote(roEvent); }
  BOOL ProcessNoteOff(CLinkedEvent& roEvent) override { return ProcessDrumNote(roEvent); }
  BOOL ProcessSoundOn(CLinkedEvent&) override { return FALSE; }
  BOOL HasChord() const override { return FALSE; }
  void RefreshParameters() override;
  void SetChord(CChord, BYTE, int8_t) override {}
  BOOL SetOwner(CArrOwner* poOwner) override;
  int GetKind() const override { return kindDrum; }

  const SDrumRemap& GetDrumRemap() const { return m_tDrumRemap; }
  // The key a pattern key sounds as under the current remap.
  BYTE MapKey(BYTE byKey) const;

  // The 128 remap bytes of a table (index below sm_kuNumOfDrumMappingTables).
  static const BYTE* GetRemapTable(unsigned uIndex);
  static const BYTE sm_kaabyKickDesignations[sm_kuNumOfDesignationRows][sm_kuNumOfDesignations];
  static const BYTE sm_kaabySnareDesignations[sm_kuNumOfDesignationRows][sm_kuNumOfDesignations];

 private:
  BOOL ProcessDrumNote(CLinkedEvent& roEvent);

  CArrOwner* m_poOwner = nullptr;
  SDrumRemap m_tDrumRemap;
  const BYTE* m_pkbyRemapTable = GetRemapTable(0);
};
