// Chord-variation files through the application's loader: the input is the file. Every row
// it adds is then locked through the engine's resource table, which checks the style.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Libs/ArrLib/StyleResValidator.h"
#include "app/ChordVariationResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  static const std::string s_sPath = "/tmp/m52600-fuzz-cv-" + std::to_string(getpid()) + ".bin";
  FILE* poFile = std::fopen(s_sPath.c_str(), "wb");
  if (!poFile) return 0;
  std::fwrite(pkbyData, 1, uSize, poFile);
  std::fclose(poFile);
  api::chordVariation::initializeChordVariation();
  const int nRows = api::chordVariation::appendChordVariationResource(s_sPath.c_str());
  std::remove(s_sPath.c_str());
  ResManAdapter::CTinyResTable& roTable = ResManAdapter::CTinyResTable::Instance();
  roTable.SetResourceCheck(&CStyleResValidator::Check);  // as the host port's start installs it
  roTable.Init(chordVariationResources.m_ptEntries,
               chordVariationResources.m_dwEntryCount, chordVariationResources.m_dwRowWidth);
  for (int nRow = 0; nRow < nRows; ++nRow) {
    ResManAdapter::tHRES hRes = nullptr;
    const DWORD dwRow = static_cast<DWORD>(nRow) / api::chordVariation::kRowWidth;
    const DWORD dwColumn = static_cast<DWORD>(nRow) % api::chordVariation::kRowWidth;
    if (roTable.LockRes(0, dwRow, dwColumn, hRes) == 0) roTable.UnlockRes(hRes);
  }
  roTable.Init(nullptr, 0, api::chordVariation::kRowWidth);
  return 0;
}
