#include "app/hub/SoundNumbering.h"

#include "tonegen/SoundData.h"

namespace app {
namespace hub {
namespace {

size_t RomCount(const tonegen::SoundData& rk) {
  return rk.romProgramList.empty() ? 0 : rk.romProgramList.size() - 1;
}

}  // namespace

int soundCount(const tonegen::SoundData& rk) {
  return int(RomCount(rk) + rk.userProgramListBank1.size() + rk.userProgramListBank2.size() +
             rk.userProgramListDrum.size());
}

bool soundSelection(const tonegen::SoundData& rk, int nSound, SSoundSelection* pt) {
  *pt = {121, 0, 0};
  if (nSound < 0) return false;
  size_t u = size_t(nSound);
  const std::vector<tonegen::ProgramListEntry>* apkLists[] = {&rk.romProgramList, &rk.userProgramListBank1,
                                                             &rk.userProgramListBank2, &rk.userProgramListDrum};
  const size_t auCounts[] = {RomCount(rk), rk.userProgramListBank1.size(), rk.userProgramListBank2.size(),
                             rk.userProgramListDrum.size()};
  for (int i = 0; i < 4; ++i) {
    if (u < auCounts[i]) {
      const tonegen::ProgramListEntry& rkEntry = (*apkLists[i])[u];
      *pt = {rkEntry.msb, rkEntry.lsb, rkEntry.program};
      return true;
    }
    u -= auCounts[i];
  }
  return false;
}

}  // namespace hub
}  // namespace app
