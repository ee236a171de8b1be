#pragma once
// The processor's side of the effect test helpers: the six engine buses.
#include <cstring>

#include "audio/fx/CFx.h"
#include "tests/audio/FxTestKit.h"

namespace fxtest {

// The six engine buses the processor reads and writes.
struct Buses {
  float data[audio::kFxBusCount][audio::kFxBlockFrames] = {};
  float* table[audio::kFxBusCount];
  Buses() {
    for (int b = 0; b < audio::kFxBusCount; ++b) table[b] = data[b];
  }
  void clear() { std::memset(data, 0, sizeof data); }
  void fill(int bus, float v) {
    for (float& x : data[bus]) x = v;
  }
  void run(audio::CFx& fx) { fx.process(table, table, audio::kFxBlockFrames); }
};

}  // namespace fxtest
