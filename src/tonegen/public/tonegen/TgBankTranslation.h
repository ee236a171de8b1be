// Translation of GM, GS and XG bank numbers into the tone generator's own banks (MSB 121
// melodic, 120 drum kits; LSB 0-63 factory variations, 64 and 65 the user banks), and the
// drum-kit map of the factory kits.
#pragma once

#include <cstdint>

namespace tonegen {

constexpr uint8_t kMelodicMsb = 121;
constexpr uint8_t kDrumMsb = 120;

struct STgBank {
  int msb, lsb, program;
};

// The bank a selection of (msb, lsb, program) addresses on a part that is (or is not) a
// rhythm part. MSB 64 (XG SFX) selects the factory variation of the SFX table on programs
// 120-127.
STgBank translateBank(int msb, int lsb, int program, bool rhythmPart);

// The factory kit that program n of the drum bank plays.
int drumKitOf(int program);

}  // namespace tonegen
