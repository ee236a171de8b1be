#pragma once
// The arranger command lock: held by whoever writes into the kernel's MIDI input buffer (the
// engine pump for one cycle's bytes, the chord-variation commands for one message), so the
// buffer has one producer at a time.
#include "Utility/ByteSpinLock.h"

namespace app {

extern CByteSpinLock g_byArrangerCommandLock;

class ArrangerCommandLock : CByteSpinGuard {
 public:
  ArrangerCommandLock() : CByteSpinGuard(g_byArrangerCommandLock) {}
};

}  // namespace app
