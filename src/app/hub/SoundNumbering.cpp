#include "app/hub/SoundNumbering.h"

#include "tonegen/SoundData.h"
#include "tonegen/TgBankTranslation.h"

namespace app {
namespace hub {
namespace {

size_t RomCount(const tonegen::SoundData& rk) {
  return rk.romProgramList.empty() ? 0 : rk.romProgramList.size() - 1;
}

// The position of the first ROM entry with the three bytes, -1 when none has them.
int RomNumber(const tonegen::SoundData& rk, int nMsb, int nLsb, int nProgram) {
  for (size_t i = 0; i < RomCount(rk); ++i) {
    const tonegen::ProgramListEntry& rkEntry = rk.romProgramList[i];
    if (rkEntry.msb == nMsb && rkEntry.lsb == nLsb && rkEntry.program == nProgram) return int(i);
  }
  return -1;
}

// The ROM entry that the tone generator plays for a translated bank outside the user banks:
// a variation the program does not have plays variation 0; a drum program plays the kit map's
// kit whatever the LSB, so the kit's entry with that LSB or else with LSB 0 names it. A bank
// above the factory variations plays nothing. 0 when none.
int FactoryNumber(const tonegen::SoundData& rk, const tonegen::STgBank& t) {
  int n = -1;
  if (t.lsb < 64 && t.program >= 0 && t.program <= 127) {
    if (t.msb == tonegen::kDrumMsb) {
      const int nKit = tonegen::drumKitOf(t.program);
      n = RomNumber(rk, t.msb, t.lsb, nKit);
      if (n < 0) n = RomNumber(rk, t.msb, 0, nKit);
    } else if (t.msb == tonegen::kMelodicMsb) {
      const bool bVariation = t.lsb >= 0 && uint32_t(t.lsb) < rk.variations(uint32_t(t.program));
      n = RomNumber(rk, t.msb, bVariation ? t.lsb : 0, t.program);
    }
  }
  return n < 0 ? 0 : n;
}

}  // namespace

int soundCount(const tonegen::SoundData& rk) {
  return int(RomCount(rk) + rk.userProgramListBank1.size() + rk.userProgramListBank2.size() +
             rk.userProgramListDrum.size());
}

const tonegen::ProgramListEntry* soundEntry(const tonegen::SoundData& rk, int nSound) {
  if (nSound < 0) return nullptr;
  size_t u = size_t(nSound);
  const std::vector<tonegen::ProgramListEntry>* apkLists[] = {&rk.romProgramList, &rk.userProgramListBank1,
                                                             &rk.userProgramListBank2, &rk.userProgramListDrum};
  const size_t auCounts[] = {RomCount(rk), rk.userProgramListBank1.size(), rk.userProgramListBank2.size(),
                             rk.userProgramListDrum.size()};
  for (int i = 0; i < 4; ++i) {
    if (u < auCounts[i]) return &(*apkLists[i])[u];
    u -= auCounts[i];
  }
  return nullptr;
}

bool soundSelection(const tonegen::SoundData& rk, int nSound, SSoundSelection* pt) {
  *pt = {121, 0, 0};
  const tonegen::ProgramListEntry* pkEntry = soundEntry(rk, nSound);
  if (!pkEntry) return false;
  *pt = {pkEntry->msb, pkEntry->lsb, pkEntry->program};
  return true;
}

int soundNumberOf(const tonegen::SoundData& rk, int nMsb, int nLsb, int nProgram) {
  const tonegen::STgBank t = tonegen::translateBank(nMsb, nLsb, nProgram, false);
  nMsb = t.msb, nLsb = t.lsb, nProgram = t.program;
  const std::vector<tonegen::ProgramListEntry>* pkBank = nullptr;
  size_t uFirst = RomCount(rk);
  if (nMsb == 121 && nLsb == 64) {
    pkBank = &rk.userProgramListBank1;
  } else if (nMsb == 121 && nLsb == 65) {
    pkBank = &rk.userProgramListBank2;
    uFirst += rk.userProgramListBank1.size();
  } else if (nMsb == 120 && nLsb == 64) {
    pkBank = &rk.userProgramListDrum;
    uFirst += rk.userProgramListBank1.size() + rk.userProgramListBank2.size();
  }
  if (pkBank) {
    const size_t uCount = pkBank->size();
    const int nWanted = nProgram >= 0 && size_t(nProgram) < uCount ? nProgram : 0;
    size_t i = 0;
    while (i < uCount && (*pkBank)[i].program != nWanted) ++i;
    return int(uFirst + i);
  }
  return FactoryNumber(rk, t);
}

}  // namespace hub
}  // namespace app
