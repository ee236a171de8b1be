// Construction, the input ring and the block loop of the tone generator.
#include "tonegen/ToneGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Utility/RealTimeThread.h"
#include "tonegen/SoundLoader.h"
#include "tonegen/TgBankTranslation.h"
#include "tonegen/TgVoicePool.h"

namespace tonegen {

std::atomic<CToneGenerator*> g_pToneGenerator{nullptr};

namespace {

constexpr const char* kPresetFolder = "/home/root/tmp";

class CNoEffects final : public ITgEffects {
 public:
  void noteOn(int, int, int) override {}
  void noteOff(int, int, int) override {}
  void controlChange(int, int, int) override {}
  void channelPressure(int, int) override {}
  void pitchBend(int, int) override {}
  void allSoundOff(int) override {}
  void resetAllControllers(int) override {}
  int loadVariation(int, const audio::SPackedFxSetting&) override { return 1; }
  void setEffectType(int, int, int) override {}
  void setChainLevel(int, int) override {}
};

std::shared_ptr<const SoundData> loadFromBoard(const std::string& boardRoot) {
  auto data = std::make_shared<SoundData>();
  loadSoundData(boardRoot + kPresetFolder, *data);
  return data;
}

}  // namespace

CToneGenerator::CToneGenerator(const STgOptions& options)
    : m_sound(options.soundData ? options.soundData : loadFromBoard(options.boardRoot)),
      m_fx(options.effects),
      m_voices(options.voices) {
  if (!m_fx) m_fx = (m_ownFx = std::make_unique<CNoEffects>()).get();
  if (!m_voices) {
    auto pool = std::make_unique<CTgVoicePool>(*this);
    m_pool = pool.get();
    m_voices = m_pool;
    m_ownVoices = std::move(pool);
  }

  // The first list entry of every factory (MSB, LSB, program) of the two internal banks.
  m_romIndex.assign(2 * 64 * 128, 0xFFFF);
  for (size_t i = 0; i < m_sound->romProgramList.size() && i < 0xFFFF; ++i) {
    const ProgramListEntry& e = m_sound->romProgramList[i];
    if ((e.msb != kDrumMsb && e.msb != kMelodicMsb) || e.lsb >= 64 || e.program >= 128) continue;
    uint16_t& slot = m_romIndex[((e.msb - kDrumMsb) * 64 + e.lsb) * 128 + e.program];
    if (slot == 0xFFFF) slot = static_cast<uint16_t>(i);
  }

  m_voices->reset();
  eventCountdown = kTgEventPeriod;
  std::memset(polyPressure, 0, sizeof polyPressure);
  std::memset(partUserScale, 0, sizeof partUserScale);
  std::memset(extraScaleTables, 0, sizeof extraScaleTables);
  std::memset(noteTuningTable, 0, sizeof noteTuningTable);
  std::memset(partMonoVelocity, 0, sizeof partMonoVelocity);
  for (int j = 0; j < kTgParts; ++j) {
    partBankTag[j] = Tg_RomBank;
    partProgramIndex[j] = -1;
    programChanged[j] = 0;
    setEmptyProgram(j, true);
    receiveChannel[j] = static_cast<int8_t>(j);
    partPolyMode[j] = 255;
    lastKey[j] = 255;
    lastVelocity[j] = 0;
    glideFromKey[j] = 255;
    resetDrumKeyEdits(j);
    partScale[j].type = 0;
    partScale[j].key = 0;
    partScale[j].extra = 0;
    sequencerTrackVolume[j] = 127;
    partToMainBus[j] = 1;
    rhythmPart[j] = j == 9;
    partUsesEffectGroup1[j] = 0;
    for (auto& level : drumGroupLevel[j]) level = 127;
  }
  for (int i = 0; i < 12; ++i) userScale[i] = 0, quarterToneScale[i] = 0;
  masterVolume = 0x3FFF;
  masterFineTune = 0;
  tempo = 120.0f;
  for (int c = 0; c < kTgParts; ++c) {
    resetChannel(c);
    forgetNotePriorities(c);
  }
  m_voices->reset();
  for (int j = 0; j < kTgParts; ++j) setPartProgram(j, j == 9 ? kDrumMsb : kMelodicMsb, 0, 0);

  loaded.store(1, std::memory_order_release);
  g_pToneGenerator.store(this, std::memory_order_release);
}

CToneGenerator::~CToneGenerator() {
  CToneGenerator* self = this;
  g_pToneGenerator.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

std::string CToneGenerator::partProgramName(int part) const {
  if (part < 0 || part >= kTgParts) return std::string();
  return std::string(reinterpret_cast<const char*>(partProgram[part]), 16);
}

// Producers ------------------------------------------------------------------------------

void CToneGenerator::putMidiMessage(uint8_t status, int channel, uint8_t data1, uint8_t data2,
                                    int32_t timeStamp) {
  const bool channelMessage = status < 0xF0;
  if (channelMessage && (channel < 0 || channel >= kTgParts)) return;
  STgInputEvent e{timeStamp, channelMessage ? channel : 0, Tg_Note, {0, 0, 0, 0}, 0};
  {
    CByteSpinGuard lock(m_lock);
    if (!isLoaded() || status < 0x80) return;
    const uint8_t d1 = data1 & 0x7F, d2 = data2 & 0x7F;
    switch (status & 0xF0) {
      case 0x80: e.setData(d1, 0); break;
      case 0x90: e.setData(d1, d2); break;
      case 0xA0: e.kind = Tg_PolyPressure, e.setData(d1, d2); break;
      case 0xB0:
        if (!queueControl(e, channel, d1, d2)) return;
        break;
      case 0xC0: e.kind = Tg_Program, e.setData(d1); break;
      case 0xD0: e.kind = Tg_ChannelPressure, e.setData(d1); break;
      case 0xE0: e.kind = Tg_PitchBend, e.setWord(d2 * 128 + d1 - 8192); break;
      default:
        if (status != 0xF8) return;
        e.kind = Tg_Clock;
        break;
    }
    if (tryQueue(e)) return;
  }
  queueAfterRoom(e);
}

// Under the lock: queues the event, unless the ring is full and this thread may wait for room
// there. The engine pump and the audio thread never wait: what they send is kept in the
// overflow, or dropped once that is full too.
bool CToneGenerator::tryQueue(const STgInputEvent& event) {
  if (!m_input.hasRoomInRing() && !realtime::thisThreadNeverWaits()) return false;
  m_input.put(event);
  return true;
}

// Without the lock: waits while render makes room in the ring, then queues; once render has
// stopped making room, the overflow keeps the event (or drops it, counted).
void CToneGenerator::queueAfterRoom(const STgInputEvent& event) {
  for (;;) {
    const bool room = m_input.waitForRoomInRing();
    CByteSpinGuard lock(m_lock);
    if (!room || m_input.hasRoomInRing()) {
      m_input.put(event);
      return;
    }
  }
}

// Controller messages: the data-entry bookkeeping of RPN and NRPN happens here, at once, so
// that the queued event is already resolved. False when nothing is queued.
bool CToneGenerator::queueControl(STgInputEvent& e, int channel, uint8_t controller, uint8_t value) {
  TRelaxed<uint8_t>* cc = controllers[channel];
  switch (controller) {
    case 0: e.kind = Tg_BankMsb, e.setData(value); return true;
    case 32: e.kind = Tg_BankLsb, e.setData(value); return true;
    case 6:
      cc[6] = value;
      if (parameterMode[channel] == 1) {
        e.kind = Tg_NrpnData, e.setData(cc[99], cc[98], value);
        return true;
      }
      if (cc[101] != 0) return false;
      switch (cc[100]) {
        case 0: e.kind = Tg_BendRange; break;
        case 1: e.kind = Tg_FineTune; break;
        case 2: e.kind = Tg_CoarseTune; break;
        default: return false;
      }
      e.setData(value);
      return true;
    case 38: cc[38] = value; return false;
    case 42: return false;
    case 98: case 99: parameterMode[channel] = 1, cc[controller] = value; return false;
    case 100: case 101: parameterMode[channel] = 0, cc[controller] = value; return false;
    case 120: e.kind = Tg_AllSoundOff; return true;
    case 121: e.kind = Tg_ResetControllers; return true;
    case 123: case 124: case 125: case 126: case 127: e.kind = Tg_AllNotesOff; return true;
    default: e.kind = Tg_Control, e.setData(controller, value); return true;
  }
}

void CToneGenerator::putSysEx(const uint8_t* message, int length, int32_t timeStamp) {
  if (message == nullptr || length < 2 || message[0] != 0xF0 || message[length - 1] != 0xF7) {
    m_droppedSysEx.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const uint32_t body = static_cast<uint32_t>(length - 2);
  if (body > CTgSysExPool::kMaxBody) {
    std::printf("[TG] SysEx of %d bytes dropped: longer than %u\n", length, CTgSysExPool::kMaxBody + 2);
    m_droppedSysEx.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // The storage is freed as render executes the ring: a thread that may wait does so while
  // render makes room; otherwise, or once render has stopped, the message is lost.
  for (bool wait = !realtime::thisThreadNeverWaits();;) {
    {
      CByteSpinGuard lock(m_lock);
      if (!isLoaded()) return;
      uint32_t position = 0;
      const bool room = wait ? m_input.hasRoomInRing() : m_input.hasRoom();
      if (room && m_sysEx.put(message + 1, body, position)) {
        STgInputEvent e{timeStamp, 0, Tg_SysEx, {0, 0, 0, 0}, static_cast<int32_t>(body)};
        e.setWord(static_cast<int32_t>(position));
        m_input.put(e);
        return;
      }
    }
    if (!wait) break;
    wait = m_input.waitForDrain();
  }
  m_droppedSysEx.fetch_add(1, std::memory_order_relaxed);
}

void CToneGenerator::copyPartCCsToKeyVoices(int channel) {
  if (channel < 0 || channel >= kTgParts) return;
  const STgInputEvent e{0, channel, Tg_CopyControllers, {0, 0, 0, 0}, 0};
  {
    CByteSpinGuard lock(m_lock);
    if (!isLoaded() || tryQueue(e)) return;
  }
  queueAfterRoom(e);
}

void CToneGenerator::requestSystemReset(ETgSystemReset reset) {
  STgInputEvent e{0, 0, Tg_SystemReset, {0, 0, 0, 0}, 0};
  e.setData(reset);
  {
    CByteSpinGuard lock(m_lock);
    if (!isLoaded() || tryQueue(e)) return;
  }
  queueAfterRoom(e);
}

// Audio thread ---------------------------------------------------------------------------

void CToneGenerator::executeRing() {
  m_input.drain([this](const STgInputEvent& event) { execute(event); });
}

void CToneGenerator::render(const void*, float* const* buses, int frames) {
  if (frames <= 0) return;
  if (!isLoaded()) {
    std::fill(buses[4], buses[4] + frames, 0.0f);
    std::fill(buses[5], buses[5] + frames, 0.0f);
    return;
  }
  // The countdown is the value before the next sample's decrement; a sample that finds it
  // at 1 or less executes the ring and restarts the period with itself. The voices are
  // rendered up to such a sample only when the ring has something to execute there: an empty
  // ring changes nothing, so the frames on both sides of it render in one call.
  int32_t countdown = eventCountdown;
  int rendered = 0;
  for (int i = 0; i < frames;) {
    if (countdown <= 1) {
      if (!m_input.empty()) {
        if (i > rendered) m_voices->render(buses, rendered, i - rendered);
        rendered = i;
        executeRing();
      }
      countdown = kTgEventPeriod + 1;
    }
    const int span = std::min(countdown - 1, frames - i);
    countdown -= span;
    i += span;
  }
  if (frames > rendered) m_voices->render(buses, rendered, frames - rendered);
  eventCountdown = countdown;
}

int CToneGenerator::findPartByChannel(int channel) const {
  for (int p = kTgParts - 1; p >= 0; --p)
    if (receiveChannel[p] == channel) return p;
  return -1;
}

void CToneGenerator::setMasterFineTune(uint8_t lsb, uint8_t msb) {
  const int32_t cents = (((msb & 0x7F) * 128 + (lsb & 0x7F)) - 8192) * 50 / 4096;
  masterFineTune = std::clamp<int32_t>(cents, -50, 50);
}

}  // namespace tonegen
