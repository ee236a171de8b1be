// Drum access for the metronome click: the drum-key records of the kits, and the probe that
// asks a real voice for the increment and level it would play a key with.
#include "tonegen/TgBankTranslation.h"
#include "tonegen/ToneGenerator.h"

namespace tonegen {

const uint8_t* CToneGenerator::getDrumKeyRecord(int msb, int lsb, int programNumber, int key) const {
  if (msb != kDrumMsb || lsb < 0 || programNumber < 0 || programNumber > 127 || key < 0 || key > 127) return nullptr;
  const uint8_t* kit = nullptr;
  if (lsb < 64)
    kit = m_sound->factoryDrumKit(static_cast<uint32_t>(drumKitOf(programNumber)));
  else if (lsb == 64)
    kit = m_sound->userProgram(kUserDrumBank, static_cast<uint32_t>(programNumber));
  return kit ? kit + kDrumKeysOffset + kDrumKeySize * static_cast<uint32_t>(key) : nullptr;
}

int32_t CToneGenerator::probeKey(int part, int msb, int lsb, int programNumber, int key, uint32_t* increment,
                                 uint16_t* level) {
  *increment = 0;
  *level = 0;
  if (part < 0 || part >= kTgParts || key < 0 || key > 127) return 0;
  setPartProgram(part, msb, lsb, programNumber);
  int32_t a = 0, target = 0;
  if (!m_voices->probeKey(receiveChannel[part], part, key, &a, &target)) return 0;
  *increment = static_cast<uint32_t>(a);
  *level = static_cast<uint16_t>(target < 0 ? 0 : target);
  return 1;
}

}  // namespace tonegen
