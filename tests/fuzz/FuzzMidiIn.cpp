// MIDI bytes into the host port while a fixture style plays with a chord held: channel
// messages, running status, system messages and the arranger's commands on channel 6
// (selections, start, stop, elements, tempo) in any order, at up to 512 bytes per step.
// Byte 0 of the input picks the style (bit 0) and the bytes per 2 ms step (bits 1-2).
#include <cstddef>
#include <cstdint>

#include "stylefix/DemoStyles.h"
#include "support/StylePlayRig.h"

namespace {

rig::CStylePlayRig& Rig() {
  // One kernel per process: it lives for the whole run.
  static rig::CStylePlayRig* s_poRig =
      new rig::CStylePlayRig({stylefix::MakePopStyle().Build(), stylefix::MakeGuitarStyle().Build()});
  return *s_poRig;
}

constexpr size_t kauBytesPerStep[] = {3, 32, 170, 512};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  if (uSize == 0) return 0;
  rig::CStylePlayRig& roRig = Rig();
  roRig.ClearOut();
  // The same start for every input: an open SysEx ended, the style stopped and selected
  // again, started, C major held.
  roRig.Put({0xF7});
  roRig.Chord({});
  roRig.Command(rig::CStylePlayRig::kbyCmdStop);
  roRig.Step();
  roRig.Select(pkbyData[0] & 1);
  roRig.Step();
  roRig.Command(rig::CStylePlayRig::kbyCmdStart);
  roRig.Chord({48, 52, 55});
  roRig.Run(20);
  const size_t uPerStep = kauBytesPerStep[(pkbyData[0] >> 1) & 3];
  for (size_t uAt = 1; uAt < uSize; uAt += uPerStep) {
    roRig.Put(pkbyData + uAt, uSize - uAt < uPerStep ? uSize - uAt : uPerStep);
    roRig.Step();
  }
  roRig.Run(40);
  return 0;
}
