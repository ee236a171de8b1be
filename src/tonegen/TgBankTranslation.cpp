/*
 * Translates a bank MSB, LSB and program into a drum or melodic bank, a variation and a program,
 * and maps drum programs to kit numbers. translateBank chooses a path by MSB: some banks pass
 * through or are only renamed, MSB 64 goes through sfxVariation, MSB 0 looks the LSB up in the XG
 * lists, and the remaining values look the MSB up in the GS lists. A value that a list lacks gives
 * variation 0. drumKitOf is a separate step that translateBank does not call, and nothing here
 * keeps state.
 */
#include "tonegen/TgBankTranslation.h"

#include <initializer_list>

namespace tonegen {
namespace {

constexpr int kNoVariations = 0;

// The unused tail of values is zero-filled, so a search must stop at count or it would match 0
// there.
struct SVariationList {
  uint8_t count;
  uint8_t values[4];
};

// GS: the bank MSB values that are variations of programs 0-119, in order.
SVariationList gsVariations(int program) {
  // The order sets the result, because variationNumber returns the position plus one: for program
  // 38, MSB 1 gives variation 1 and MSB 8 gives variation 2.
  switch (program) {
    case 0: case 5: case 19: case 25: case 28: case 39: case 62: case 63: return {2, {8, 16}};
    case 1: case 2: case 3: case 11: case 12: case 21: case 26: case 27: case 30: case 31:
    case 40: case 48: case 50: case 61: case 107: case 115: case 116: case 117: return {1, {8}};
    case 4: case 6: return {3, {8, 16, 24}};
    case 14: case 118: return {2, {8, 9}};
    case 16: case 24: return {3, {8, 16, 32}};
    case 17: return {2, {8, 32}};
    case 38: case 80: case 81: return {2, {1, 8}};
    case 52: return {1, {32}};
    case 57: case 60: case 98: case 104: return {1, {1}};
    case 102: return {2, {1, 2}};
    default: return {kNoVariations, {}};
  }
}

// GS: the highest variation number of programs 120-127.
constexpr uint8_t kGsHighestVariation[8] = {2, 1, 5, 3, 5, 9, 5, 3};

// XG: the bank LSB values that are variations of programs 0-127, in order.
SVariationList xgVariations(int program) {
  switch (program) {
    case 0: return {2, {1, 18}};
    case 1: case 2: case 3: case 11: case 12: return {1, {1}};
    case 4: return {3, {32, 45, 64}};
    case 5: return {2, {32, 45}};
    // The lists are not sorted and must stay in this order: here LSB 35 gives variation 1, LSB 1
    // gives 2 and LSB 25 gives 3.
    case 6: return {3, {35, 1, 25}};
    case 7: case 54: case 59: case 98: case 117: return {1, {64}};
    case 14: return {2, {96, 97}};
    case 16: return {3, {32, 33, 36}};
    case 17: return {2, {32, 37}};
    case 19: return {2, {35, 32}};
    case 20: case 46: case 61: return {1, {40}};
    case 21: case 60: return {1, {32}};
    case 24: return {2, {96, 25}};
    case 25: return {2, {35, 96}};
    case 26: case 53: case 107: case 115: case 116: return {1, {96}};
    case 27: return {2, {32, 64}};
    case 28: return {3, {40, 43, 45}};
    case 29: case 33: return {1, {43}};
    case 30: return {2, {40, 12}};
    case 31: case 56: case 84: case 87: return {1, {65}};
    case 38: return {4, {18, 24, 35, 96}};
    // The 0 holds a position. translateBank answers LSB 0 before it consults the list, but
    // removing the entry would move LSB 65 from variation 3 to 2.
    case 39: return {3, {41, 0, 65}};
    case 48: return {2, {40, 35}};
    case 50: case 104: return {1, {35}};
    case 52: return {1, {16}};
    case 55: return {3, {69, 70, 72}};
    case 57: return {2, {18, 64}};
    case 62: return {3, {27, 0, 32}};
    case 63: return {2, {40, 64}};
    case 80: return {2, {6, 66}};
    case 81: return {4, {6, 41, 32, 96}};
    case 89: return {1, {18}};
    case 91: return {1, {66}};
    case 102: return {2, {64, 14}};
    case 118: return {2, {64, 65}};
    default: return {kNoVariations, {}};
  }
}

// 1 + the position of value in the list, 0 when it is not there.
int variationNumber(const SVariationList& list, int value) {
  for (int i = 0; i < list.count; ++i)
    if (list.values[i] == value) return i + 1;
  return 0;
}

// XG SFX: the variation of each program of bank MSB 64.
int sfxVariation(int program) {
  // Variations count within each block of 16 programs, since translateBank turns the block into
  // the target program. Block 64-79 is out of order: 70 is variation 1, 65-67 are 2-4 and 69 is 5.
  if (program == 0 || program == 16 || program == 70) return 1;
  if (program == 3) return 2;
  if (program >= 32 && program <= 36) return program - 31;
  if (program >= 48 && program <= 50) return program - 47;
  if (program >= 65 && program <= 67) return program - 63;
  if (program == 69) return 5;
  if (program >= 80 && program <= 88) return program - 79;
  if (program >= 96 && program <= 100) return program - 95;
  if (program >= 112 && program <= 114) return program - 111;
  return 0;
}

}  // namespace

STgBank translateBank(int msb, int lsb, int program, bool rhythmPart) {
  switch (msb) {
    case kDrumMsb: case kMelodicMsb: case 126: return {msb, lsb, program};
    case 127: return {kDrumMsb, 0, program};
    case 56: return {kMelodicMsb, lsb, program};
    case 62: return {kDrumMsb, lsb, program};
    case 64:
      // The range check keeps the sum below within 120-127. Program 67, for example, becomes
      // program 124 with variation 4.
      if (program < 0 || program > 127) return {msb, lsb, program};
      return {kMelodicMsb, sfxVariation(program), 120 + program / 16};
    case 0:
      // Here the part decides between drum and melodic; the banks handled above ignore rhythmPart.
      if (rhythmPart) return {kDrumMsb, 0, program};
      if (lsb == 0 || program < 0 || program > 127) return {kMelodicMsb, 0, program};
      return {kMelodicMsb, variationNumber(xgVariations(program), lsb), program};
    default:
      if (rhythmPart) return {kDrumMsb, 0, program};
      // For these programs the MSB is itself the variation, up to the program's limit: program 125
      // keeps MSB 9, but MSB 10 falls back to variation 0.
      if (program >= 120 && program <= 127)
        return {kMelodicMsb, msb <= kGsHighestVariation[program - 120] ? msb : 0, program};
      if (program >= 0 && program < 120) return {kMelodicMsb, variationNumber(gsVariations(program), msb), program};
      return {kMelodicMsb, 0, program};
  }
}

int drumKitOf(int program) {
  if (program < 0 || program > 127) return 0;
  // Kits that stand for themselves come first, because the ranges below overlap them: 17 stays 17,
  // while 18 falls to 16.
  if (program <= 3 || (program >= 8 && program <= 17) || (program >= 24 && program <= 29) || program == 40 ||
      program == 41 || program == 50 || (program >= 64 && program <= 66) || program == 116 || program == 117)
    return program;
  if (program <= 7) return 4;
  if (program <= 23) return 16;
  if (program <= 31) return 24;
  if (program <= 39) return 32;
  if (program <= 47) return 40;
  if (program <= 49) return 48;
  // Must precede the next test, which would send 51 to kit 48 along with 52-55.
  if (program == 51) return 116;
  if (program <= 55) return 48;
  if (program <= 63) return 56;
  if (program <= 70) return 67;
  if (program == 71) return 72;
  return 0;
}

}  // namespace tonegen
