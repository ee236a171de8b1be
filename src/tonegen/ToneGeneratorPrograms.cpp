// Program selection: bank translation, the program and kit records of the factory and user
// banks, and the effect settings a program carries.
#include <cstring>
#include <utility>

#include "tonegen/TgBankTranslation.h"
#include "tonegen/ToneGenerator.h"

namespace tonegen {
namespace {

// The empty program: a record head with the name "Empty           " and no elements.
struct SEmptyProgram {
  uint8_t bytes[kProgramHeadSize];
  SEmptyProgram() : bytes() { std::memcpy(bytes, "Empty           ", 16); }
};
const SEmptyProgram kEmptyProgram;

constexpr uint32_t kSlot2Setting = 22;  // packed setting, its effect number last (offset 38)
constexpr uint32_t kSlot3Setting = 39;  // the same for slot 3 (effect number at 55)
constexpr uint32_t kChainLevel = 56;    // bits 0-6 chain level of group 1; bit 7: not on the main bus
constexpr uint32_t kChorusSend = 57;
constexpr uint32_t kReverbSend = 58;

}  // namespace

void CToneGenerator::setPartProgram(int part, int msb, int lsb, int programNumber) {
  if (part < 0 || part >= kTgParts) return;
  const STgBank bank = translateBank(msb, lsb, programNumber, rhythmPart[part] != 0);
  selectProgram(part, bank.msb, bank.lsb, bank.program);
}

int CToneGenerator::romIndexOf(int msb, int lsb, int programNumber) const {
  if ((msb != kDrumMsb && msb != kMelodicMsb) || lsb < 0 || lsb >= 64 || programNumber < 0 || programNumber >= 128)
    return 0xFFFF;
  return m_romIndex[((msb - kDrumMsb) * 64 + lsb) * 128 + programNumber];
}

void CToneGenerator::setEmptyProgram(int p, bool resetTag) {
  partProgram[p] = kEmptyProgram.bytes;
  partDrumKit[p] = nullptr;
  partIsDrumKit[p] = 0;
  rhythmPart[p] = 0;
  if (resetTag) {
    partBankTag[p] = Tg_RomBank;
    partProgramIndex[p] = -1;
  }
}

void CToneGenerator::selectProgram(int p, int msb, int lsb, int n) {
  forgetNotePriorities(p);
  programChanged[p] = 1;
  if (n < 0 || n > 127 || (msb != kMelodicMsb && msb != kDrumMsb)) {
    setEmptyProgram(p, true);
    return;
  }
  controllers[p][0] = static_cast<uint8_t>(msb);
  controllers[p][32] = static_cast<uint8_t>(lsb);
  program[p] = static_cast<int8_t>(n);

  const SoundData& sound = *m_sound;
  const bool kit = msb == kDrumMsb;
  const uint8_t* record = nullptr;
  int32_t tag = Tg_RomBank, index = 0;
  if (lsb < 64) {
    if (kit) {
      const int k = drumKitOf(n);
      record = sound.factoryDrumKit(static_cast<uint32_t>(k));
      index = romIndexOf(kDrumMsb, lsb, k);
    } else {
      const int variation = lsb >= 0 && static_cast<uint32_t>(lsb) < sound.variations(n) ? lsb : 0;
      record = sound.factoryProgram(sound.firstGlobalNumber(n) + static_cast<uint32_t>(variation));
      index = romIndexOf(kMelodicMsb, variation, n);
    }
  } else if (kit ? lsb == 64 : lsb <= 65) {
    const UserBankIndex bank = kit ? kUserDrumBank : (lsb == 64 ? kUserBank1 : kUserBank2);
    const int k = static_cast<uint32_t>(n) < sound.userProgramCounts[bank] ? n : 0;
    record = sound.userProgram(bank, static_cast<uint32_t>(k));
    tag = kit ? Tg_UserDrumBank : (lsb == 64 ? Tg_UserBank1 : Tg_UserBank2);
    index = k;
  } else {
    setEmptyProgram(p, false);  // a bank above the user banks: silent, the tag stays
    return;
  }
  if (record == nullptr) {
    // An empty user bank, or a directory entry outside the loaded tables.
    setEmptyProgram(p, true);
    return;
  }
  partProgram[p] = record;
  partDrumKit[p] = kit ? record + kDrumKeysOffset : nullptr;
  partIsDrumKit[p] = kit;
  rhythmPart[p] = kit;
  partBankTag[p] = tag;
  partProgramIndex[p] = index;
  if (takeProgramEffects) takeEffects(p, record);
}

// The program's effect settings into effect group 1 (slots 2 and 3), with its sends and its
// main-bus flag.
void CToneGenerator::takeEffects(int p, const uint8_t* record) {
  audio::SProgramEffects effects;
  std::memcpy(&effects.slots[0], record + kSlot2Setting, sizeof effects.slots[0]);
  std::memcpy(&effects.slots[1], record + kSlot3Setting, sizeof effects.slots[1]);
  effects.chainLevel = record[kChainLevel];
  m_fx->takeProgramEffects(effects);
  controllers[p][93] = record[kChorusSend];
  controllers[p][91] = record[kReverbSend];
  partToMainBus[p] = (record[kChainLevel] & 0x80) ? 0 : 1;
  takeProgramEffects = 0;
}

}  // namespace tonegen
