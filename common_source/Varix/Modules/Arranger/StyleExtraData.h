#pragma once
// One style activation record: the settings a style starts with and the locked resource it
// plays from. The style handler keeps two, the active one and the pending one.
#include <cstdint>

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Kernel/Utils/VarixTypes.h"
#include "Varix/Libs/ArrLib/ArrOwner.h"

// The command record of a full style set-up (73 bytes, read and written byte by byte).
namespace ArrStyleSetup {
constexpr int knSize = 73;
constexpr int knRow = 0, knColumn = 1, knProgramInhibit = 2, knTempo = 3, knVariation = 4, knElement = 5;
constexpr int knSpare = 6, knFillRows = 7, knTranspWindows = 12, knKeyRangeEnables = 20, knDrumRemaps = 28;
}  // namespace ArrStyleSetup

class CStyleExtraData {
 public:
  static constexpr int knTracks = 8;
  static constexpr int knElements = 15;
  static constexpr int knFillRows = 5;
  static constexpr BYTE kbyMaxElement = 14;
  static constexpr BYTE kbyMaxVariation = 3;
  static constexpr BYTE kbyMaxFillRow = 14;
  static constexpr BYTE kbyMaxRemapTable = 7;
  static constexpr BYTE kbyMaxDesignation = 3;

  CStyleExtraData();
  ~CStyleExtraData() = default;
  CStyleExtraData(const CStyleExtraData&) = delete;
  CStyleExtraData& operator=(const CStyleExtraData&) = delete;

  // The default record: tempo 120, windows 8, key ranges on, everything else 0, no resource.
  static const CStyleExtraData& Default();

  // Neither this slot nor the source may hold a locked resource.
  void CopyFrom(const CStyleExtraData& rkoSourceObj);
  // From the 73-byte set-up record and from the application's style performance; bytes that
  // index tables are clamped to them.
  void FillFromSetup(const BYTE* pkbySetup);
  void FillFromPerformance(const BYTE* pkbyPerformance);
  // The set-up record of this slot (row and column 0xFF without a resource).
  void WriteSetup(BYTE* pbySetup) const;

  bool IsResLocked() const { return m_hRes != nullptr; }
  // FALSE when the table refuses the position; the slot then holds none.
  BOOL LockRes(DWORD dwRow, DWORD dwColumn);
  void UnlockRes();
  ResManAdapter::tHRES GetRes() const { return m_hRes; }
  // Row and column of the resource; FALSE (and 0xFF for both) without one.
  BOOL GetResPosition(BYTE& rbyRow, BYTE& rbyColumn) const;

  DWORD m_dwProgramInhibit;
  DWORD m_dwTempo;
  DWORD m_eInitialVariation;
  DWORD m_eInitialStyElem;
  BYTE m_abyFillRows[knFillRows];
  int8_t m_acTranspWindows[knTracks];
  BYTE m_abyKeyRangeEnables[knTracks];
  SDrumRemap m_atDrumRemaps[knElements];

 private:
  void SetInitialElements(BYTE byElement, BYTE byVariation);
  void ClearFields();

  ResManAdapter::tHRES m_hRes = nullptr;
};
