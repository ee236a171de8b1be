#pragma once
// Sound numbers: the tone generator's program lists counted in one row, the ROM list without
// its closing entry, then user bank 1, user bank 2 and the user drum-kit bank. An empty ROM
// list contributes no numbers. A number outside them all stands for bank 121/0 program 0.
#include <cstdint>

namespace tonegen {
struct SoundData;
}

namespace app {
namespace hub {

struct SSoundSelection {
  uint8_t msb, lsb, program;
};

// False (and 121/0/0) for a number outside every list.
bool soundSelection(const tonegen::SoundData& rkData, int nSound, SSoundSelection* ptOut);
int soundCount(const tonegen::SoundData& rkData);

}  // namespace hub
}  // namespace app
