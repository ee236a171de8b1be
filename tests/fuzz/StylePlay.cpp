#include "fuzz/StylePlay.h"

namespace fuzz {

void PlayStyle(rig::CStylePlayRig& roRig, uint8_t byEntry, uint32_t dwMs) {
  using rig::CStylePlayRig;
  const uint32_t dwPart = dwMs / 4;
  roRig.Select(byEntry);
  roRig.Step();
  roRig.Command(CStylePlayRig::kbyCmdStart);
  roRig.Chord({48, 52, 55});  // C
  roRig.Run(dwPart);
  roRig.Chord({53, 57, 60, 63});  // F7: a root change and a seventh
  roRig.Run(dwPart);
  roRig.Press(6);  // fill 1
  roRig.Chord({52, 55, 59, 48});  // C/E: a slash bass
  roRig.Run(dwPart);
  roRig.Chord({45, 48, 52});  // A minor
  roRig.Run(dwPart);
  roRig.Chord({});
  roRig.Command(CStylePlayRig::kbyCmdStop);
  roRig.Run(20);
}

}  // namespace fuzz
