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
// The number of the sound that a selection of the bank and program plays: the bank as the
// tone generator translates it (GM, GS and XG numbers into 121 and 120) for a part that is
// not a rhythm part (only the tone generator's thread knows that flag; the records send 121
// for MSB 0 and the routers number banks 120 and 121 alone). User banks (121/64, 121/65,
// 120/64): the bank's first entry whose program byte is the program (the program counts as 0
// when it is not below the bank's size), or the number after the bank when none has it.
// Otherwise the ROM entry that the selection plays (variation 0 for a variation the program
// lacks, the kit map's kit for a drum program); 0 when none.
int soundNumberOf(const tonegen::SoundData& rkData, int nMsb, int nLsb, int nProgram);

}  // namespace hub
}  // namespace app
