// Execution of the input ring's events: controllers, parameter edits, SysEx, the
// channel-mode messages and the system resets.
#include <cstring>
#include <initializer_list>

#include "tonegen/TgBankTranslation.h"
#include "tonegen/ToneGenerator.h"

namespace tonegen {
namespace {

// Controller defaults of a channel; 255 means "not set: the program's own value applies".
struct SControllerDefaults {
  uint8_t values[kTgControllers];
  SControllerDefaults() : values() {
    values[7] = 100;
    values[8] = values[10] = 64;
    for (int c = 70; c <= 79; ++c) values[c] = 64;
    values[11] = 127;
    for (int c : {5, 16, 17, 19, 20, 21, 65}) values[c] = 255;
    for (int c = 98; c <= 101; ++c) values[c] = 127;
  }
};
const SControllerDefaults kControllerDefaults;

constexpr uint8_t kDrumKeyEditDefaults[kTgDrumKeyEditBytes] = {64, 64, 64, 64, 64, 64, 64, 127, 255, 255, 255};

// NRPN MSB 20-30 → byte of the drum-key edit record (-1: none).
constexpr int8_t kDrumKeyEditByte[11] = {0, 1, 2, 3, 4, 5, 6, -1, 8, 10, 9};

// NRPN LSB of MSB 1 → drum-instrument group (-1: none).
int drumGroupOf(int lsb) {
  switch (lsb) {
    case 8: return 0;
    case 9: return 1;
    case 32: return 2;
    case 10: return 3;
    case 33: return 4;
    case 99: return 5;
    case 100: return 6;
    case 102: return 7;
    default: return -1;
  }
}

bool matches(const uint8_t* body, int length, std::initializer_list<int> pattern) {
  if (length != static_cast<int>(pattern.size())) return false;
  int i = 0;
  for (int byte : pattern) {
    if (byte >= 0 && body[i] != byte) return false;
    ++i;
  }
  return true;
}
constexpr int kAny = -1;

// GS block number (0-15) → part.
int gsPartOfBlock(int block) { return block == 0 ? 9 : (block <= 9 ? block - 1 : block); }

}  // namespace

void CToneGenerator::execute(const STgInputEvent& e) {
  const int c = e.channel;
  const uint8_t d1 = e.data1(), d2 = e.data2();
  switch (e.kind) {
    case Tg_Note:
      if (d2 > 0) {
        m_voices->noteOn(c, d1, d2);
        m_fx->noteOn(c, d1, d2);
      } else {
        m_voices->noteOff(c, d1);
        m_fx->noteOff(c, d1, 0);
      }
      break;
    case Tg_PolyPressure: polyPressure[c][d1] = d2; break;
    case Tg_BendRange:
      bendRange[c] = d1;
      m_fx->pitchBend(c, d1 + 8192);
      break;
    case Tg_CoarseTune:
      coarseTune[c] = static_cast<int8_t>(d1 - 64);
      coarseTuneSemis[c] = d1 - 64;
      break;
    case Tg_FineTune: fineTune[c] = static_cast<int8_t>(d1 - 64); break;
    case Tg_Control:
      if (d1 < kTgControllers) {
        controllers[c][d1] = d2;
        if (d1 < 20) controllers[c][d1 + 32] = 0;
      }
      if (d1 == 64) m_voices->damper(c, d2);
      if (d1 == 66) m_voices->sostenuto(c, d2);
      m_fx->controlChange(c, d1, d2);
      break;
    case Tg_BankMsb:
      controllers[c][0] = d1;
      controllers[c][32] = 0;
      break;
    case Tg_BankLsb: controllers[c][32] = d1; break;
    case Tg_AllSoundOff:
      allSoundOff(c);
      m_fx->allSoundOff(c);
      break;
    case Tg_ResetControllers:
      resetAllControllers(c);
      m_fx->resetAllControllers(c);
      break;
    case Tg_AllNotesOff:
      allNotesOff(c);
      m_fx->allSoundOff(c);
      break;
    case Tg_Program:
      program[c] = static_cast<int8_t>(d1);
      setPartProgram(c, controllers[c][0], controllers[c][32], d1);
      break;
    case Tg_ChannelPressure:
      channelPressure[c] = d1;
      m_fx->channelPressure(c, d1);
      break;
    case Tg_PitchBend: pitchBend[c] = e.word(); break;
    case Tg_NrpnData: executeNrpn(c, d1, d2, e.value()); break;
    case Tg_SysEx: {
      const uint32_t position = static_cast<uint32_t>(e.word());
      executeSysEx(m_sysEx.at(position), e.sysExLength);
      m_sysEx.release(position, static_cast<uint32_t>(e.sysExLength));
      break;
    }
    case Tg_SystemReset: systemReset(); break;
    case Tg_CopyControllers: m_voices->copyPartCCsToKeyVoices(c); break;
    default: break;  // the clock
  }
}

void CToneGenerator::executeNrpn(int c, int msb, int lsb, int value) {
  if (msb == 1) {
    const int group = drumGroupOf(lsb);
    if (rhythmPart[c] && group >= 0) drumGroupLevel[c][group] = static_cast<uint8_t>(value);
    return;
  }
  if (msb < 20 || msb > 30 || kDrumKeyEditByte[msb - 20] < 0) return;
  drumKeyEdit[c][lsb & 0x7F][kDrumKeyEditByte[msb - 20]] = static_cast<uint8_t>(value);
}

void CToneGenerator::executeSysEx(const uint8_t* b, int n) {
  if (matches(b, n, {0x7E, 0x7F, 0x09, 0x01}) || matches(b, n, {0x41, kAny, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41})) {
    systemReset();
  } else if (matches(b, n, {0x43, kAny, 0x4C, 0x00, 0x00, 0x7E, 0x00})) {
    if ((b[1] & 0xF0) == 0x10) systemReset();
  } else if (matches(b, n, {0x43, 0x10, 0x4C, 0x08, kAny, 0x07, kAny})) {
    // XG multi part, part mode.
    if (b[4] <= 15 && b[6] <= 5) rhythmPart[b[4]] = b[6] != 0;
  } else if (matches(b, n, {0x41, 0x10, 0x42, 0x12, 0x40, kAny, 0x15, kAny, kAny})) {
    // GS use-for-rhythm-part.
    const int block = b[5] - 0x10, vv = b[7];
    const int checksum = (128 - ((0x40 + b[5] + 0x15 + vv) & 0x7F)) & 0x7F;
    if (block >= 0 && block <= 15 && vv <= 2 && b[8] == checksum) rhythmPart[gsPartOfBlock(block)] = vv != 0;
  }
}

// Channel state -----------------------------------------------------------------------------

void CToneGenerator::resetChannel(int c) {
  for (int i = 0; i < kTgControllers; ++i) controllers[c][i] = kControllerDefaults.values[i];
  std::memset(polyPressure[c], 0, sizeof polyPressure[c]);
  program[c] = 0;
  pitchBend[c] = 0;
  channelPressure[c] = 0;
  coarseTune[c] = 0;
  coarseTuneSemis[c] = 0;
  fineTune[c] = 0;
  bendRange[c] = 2;
  parameterMode[c] = -1;
  sostenutoLatch[c] = 0;
}

void CToneGenerator::resetDrumKeyEdits(int c) {
  for (auto& key : drumKeyEdit[c]) std::memcpy(key, kDrumKeyEditDefaults, sizeof key);
}

void CToneGenerator::forgetNotePriorities(int c) {
  for (int32_t& word : noteByPriority[c]) word = -1;
  glideFromKey[c] = 255;
}

void CToneGenerator::allNotesOff(int c) { m_voices->releaseKeys(c); }

void CToneGenerator::allSoundOff(int c) {
  m_voices->releaseKeys(c);
  m_voices->endVoices(c);
  forgetNotePriorities(c);
}

void CToneGenerator::resetAllControllers(int c) {
  allSoundOff(c);
  resetChannel(c);
  resetDrumKeyEdits(c);
}

void CToneGenerator::resetEffectPair(int group) {
  if (group != 0 && group != 1) return;
  m_fx->setEffectType(2 * group, 52, 1);
  m_fx->setEffectType(2 * group + 1, 16, 1);
  m_fx->setChainLevel(group, 0);
}

// GM System On, XG System On and GS Reset alike: channels 0-15 back to their defaults with
// the first programs, effect group 0 to its default reverb and chorus. Parts 16-19 keep
// their programs and controllers.
void CToneGenerator::systemReset() {
  resetEffectPair(0);
  for (int channel = 0; channel < 16; ++channel) {
    const int part = findPartByChannel(channel);
    if (part >= 0) partUsesEffectGroup1[part] = 0;
  }
  for (int i = 0; i < 16; ++i) {
    allSoundOff(i);
    resetChannel(i);
    resetDrumKeyEdits(i);
    partToMainBus[i] = 1;
    rhythmPart[i] = i == 9;
    setPartProgram(i, i == 9 ? kDrumMsb : kMelodicMsb, 0, 0);
  }
  for (auto& levels : drumGroupLevel)
    for (auto& level : levels) level = 127;
}

}  // namespace tonegen
