#pragma once
// Sound numbers: the tone generator's program lists counted in one row, the ROM list without
// its closing entry, then user bank 1, user bank 2 and the user drum-kit bank. An empty ROM
// list contributes no numbers. A number outside them all stands for bank 121/0 program 0.
#include <cstdint>

namespace tonegen {
struct SoundData;
struct ProgramListEntry;
}

namespace app {
namespace hub {

struct SSoundSelection {
  uint8_t msb, lsb, program;
};

// False (and 121/0/0) for a number outside every list.
bool soundSelection(const tonegen::SoundData& rkData, int nSound, SSoundSelection* ptOut);
int soundCount(const tonegen::SoundData& rkData);
// The list entry of a sound number, null outside every list.
const tonegen::ProgramListEntry* soundEntry(const tonegen::SoundData& rkData, int nSound);
// The number of a bank and program. User banks (121/64, 121/65, 120/64): the bank's first
// entry whose program byte is the program (the program counts as 0 when it is not below the
// bank's size), or the number after the bank when none has it. Otherwise the first ROM
// entry with all three bytes; 0 when none.
int soundNumberOf(const tonegen::SoundData& rkData, int nMsb, int nLsb, int nProgram);

}  // namespace hub
}  // namespace app
