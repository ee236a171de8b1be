// A style resource locked and played through the host port: the input is the resource
// (entry 0 of the table); entry 1 is a fixture style that is selected in between, so that
// entry 0 is free to be replaced.
#include <cstddef>
#include <cstdint>

#include "fuzz/StylePlay.h"
#include "stylefix/DemoStyles.h"

namespace {

rig::CStylePlayRig& Rig() {
  static rig::CStylePlayRig* s_poRig = new rig::CStylePlayRig({{}, stylefix::MakePopStyle().Build()});
  return *s_poRig;
}

constexpr uint32_t kdwPlayMs = 1600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  rig::CStylePlayRig& roRig = Rig();
  roRig.ClearOut();
  roRig.Chord({});
  roRig.Command(rig::CStylePlayRig::kbyCmdStop);
  roRig.Step();
  roRig.Select(1);
  roRig.Step();
  // The entry's bytes may be replaced only when no style points into them.
  for (int n = 0; n < 1000 && ResManAdapter::CTinyResTable::Instance().GetLockCount(0) != 0; ++n) roRig.Step();
  if (ResManAdapter::CTinyResTable::Instance().GetLockCount(0) != 0) return 0;
  roRig.ReplaceStyle(0, pkbyData, uSize);
  fuzz::PlayStyle(roRig, 0, kdwPlayMs);
  return 0;
}
