// The tone generator: 20 parts of sample playback answering GM, GS and XG channel and system
// messages. One object, built once on the audio thread and rendered there, published through
// g_pToneGenerator once loaded.
//
// Threads: every thread sends channel messages with putMidiMessage, SysEx with putSysEx and
// the system resets with gmSystemOn, xgSystemOn and gsReset; all of them go through the input
// ring, which render executes on the audio thread every 11 samples. No producer waits for the
// audio thread while holding the ring's byte spin lock, and the engine pump never waits: an event
// of the pump's that finds the ring full (the audio thread stalled or stopped, or a burst
// larger than the ring) is kept in the ring's overflow and executed, in order, at the next
// execution, or dropped once the overflow is full too; both are counted. A producer on another
// thread that finds the ring full waits (without the lock) while render makes room, so a flood
// from it loses nothing and leaves the overflow to the pump; once render has stopped it is
// treated as the pump is (Utility/RealTimeThread.h). Nothing that changes sound state runs off
// the audio thread. The fields marked shared are read and written by other threads without a
// lock; everything else belongs to the audio thread. Only the audio thread calls render,
// setPartProgram and probeKey; it never calls partProgramName, which allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Utility/ByteSpinLock.h"
#include "Utility/OverflowRing.h"
#include "tonegen/Relaxed.h"
#include "tonegen/SoundData.h"
#include "tonegen/TgInputEvent.h"
#include "tonegen/TgSeams.h"
#include "tonegen/TgSysExPool.h"

namespace tonegen {

class CToneGenerator;
class CTgVoicePool;
extern std::atomic<CToneGenerator*> g_pToneGenerator;

constexpr int kTgParts = 20;
constexpr int kTgControllers = 102;
constexpr int kTgDrumKeyEditBytes = 11;
constexpr int kTgDrumGroups = 8;
constexpr int kTgRingSize = 1024;
// The ring holds a pump cycle of a style activation or a set-list recall (about 240 events)
// four times over; the overflow keeps what follows while the audio thread is stalled.
constexpr int kTgOverflowSize = 4096;
constexpr int kTgEventPeriod = 11;  // samples between two executions of the input ring
constexpr int kTgBusCount = 6;
constexpr int kTgVoices = 64;      // reverb and chorus sends of effect groups 0 and 1, dry pair

enum ETgBankTag : int32_t { Tg_RomBank = 0, Tg_UserBank1 = 1, Tg_UserBank2 = 2, Tg_UserDrumBank = 3 };

struct STgOptions {
  std::string boardRoot;                       // prefix of the board's absolute paths
  std::shared_ptr<const SoundData> soundData;  // loaded from the preset folder when null
  ITgEffects* effects = nullptr;               // none: effect calls go nowhere
  ITgVoices* voices = nullptr;                 // none: the tone generator's own voice pool
};

struct STgScale {
  TRelaxed<int32_t> type, key, extra;
};

class CToneGenerator {
 public:
  explicit CToneGenerator(const STgOptions& options = STgOptions());
  ~CToneGenerator();
  CToneGenerator(const CToneGenerator&) = delete;
  CToneGenerator& operator=(const CToneGenerator&) = delete;

  // One block: executes the input ring every 11 samples, across blocks, and writes the six
  // buses. Before loading has finished only the dry pair (4, 5) is written, with zeros.
  void render(const void* input, float* const* buses, int frames);

  // Any thread. status: upper nibble used; channel 0-19 (others are dropped).
  void putMidiMessage(uint8_t status, int channel, uint8_t data1, uint8_t data2, int32_t timeStamp);
  // Any thread. The message with F0 and F7; its body is copied into the ring's storage, so
  // the caller may reuse its buffer at once. Bodies above CTgSysExPool::kMaxBody are dropped.
  void putSysEx(const uint8_t* message, int length, int32_t timeStamp);
  // Any thread: the system resets, run at the ring's next execution.
  void gmSystemOn() { requestSystemReset(Tg_GmSystemOn); }
  void xgSystemOn() { requestSystemReset(Tg_XgSystemOn); }
  void gsReset() { requestSystemReset(Tg_GsReset); }
  void requestSystemReset(ETgSystemReset reset);

  // Any thread: the universal master fine tuning, 100 cents per 8192 steps, -50..+50.
  void setMasterFineTune(uint8_t lsb, uint8_t msb);
  // Audio thread (construction, resets, ring execution): selects a program (parts 0-19).
  void setPartProgram(int part, int msb, int lsb, int program);
  // Any thread: effect slots of a group back to the default reverb and chorus (off the audio
  // thread the effects processor posts the change to its command ring).
  void resetEffectPair(int group);
  // The highest part whose receive channel is `channel`, -1 when none.
  int findPartByChannel(int channel) const;
  int testHook(int value) const { return value; }

  // The 32-byte record of a kit key: MSB 120 only; LSB below 64 the factory kit the drum-kit
  // map gives for the program, LSB 64 the user drum bank; null for anything else or missing.
  const uint8_t* getDrumKeyRecord(int msb, int lsb, int program, int key) const;
  // Set-up time, on the audio thread before notes are played: selects the program on the part,
  // starts the key at velocity 100 on the part's channel and answers the started voice's lane
  // increment (1/8192 sample per 32 kHz sample) and amplitude target (Q15); then every voice
  // and voice node is free again. 1 when a voice started; 0 (outputs 0, voices untouched)
  // when the key has no sound.
  int32_t probeKey(int part, int msb, int lsb, int program, int key, uint32_t* increment, uint16_t* level);
  // Any thread: the voices sounding now.
  int countActiveVoices() const { return m_voices->activeVoices(); }
  // Any thread, in order with the other events of the ring: the sounding notes of the channel
  // (a part's receive channel, 0-19) keep private copies of its volume, expression, pan and
  // sends, so that what the channel is sent next does not change them, and its held keys leave
  // the note priorities.
  void copyPartCCsToKeyVoices(int channel);
  // The own voice pool (null when the options gave other voices).
  CTgVoicePool* voicePool() { return m_pool; }

  bool isLoaded() const { return loaded.load(std::memory_order_acquire) != 0; }
  // Events that found the ring full and were kept in its overflow; events dropped because the
  // overflow was full too; SysEx messages dropped because they were malformed, too large for
  // the ring's storage or found it full; the events queued now and the most ever queued at once.
  uint32_t keptEvents() const { return m_input.keptCount(); }
  uint32_t queuedEvents() const { return m_input.size(); }
  uint32_t droppedEvents() const { return m_input.droppedCount(); }
  uint32_t droppedSysEx() const { return m_droppedSysEx.load(std::memory_order_relaxed); }
  uint32_t mostQueuedEvents() const { return m_input.mostQueued(); }
  const SoundData& soundData() const { return *m_sound; }
  // The name of a part's program (16 characters, "Empty           " when none).
  std::string partProgramName(int part) const;

  // Part and channel state (per-channel tables are indexed by the receive channel 0-19).
  const uint8_t* partProgram[kTgParts];
  const uint8_t* partDrumKit[kTgParts];
  std::atomic<uint8_t> loaded{0};
  int32_t eventCountdown = kTgEventPeriod;
  TRelaxed<uint8_t> takeProgramEffects{0};      // shared
  TRelaxed<float> tempo{120.0f};                // shared
  TRelaxed<int8_t> program[kTgParts];           // shared
  int32_t pitchBend[kTgParts];
  uint8_t channelPressure[kTgParts];
  uint8_t polyPressure[kTgParts][128];
  uint8_t bendRange[kTgParts];
  int8_t coarseTune[kTgParts];
  int8_t fineTune[kTgParts];
  TRelaxed<int32_t> parameterMode[kTgParts];    // shared (producers): 1 NRPN, 0 RPN, -1 none
  TRelaxed<int8_t> receiveChannel[kTgParts];    // shared
  TRelaxed<uint8_t> controllers[kTgParts][kTgControllers];  // shared
  uint8_t sostenutoLatch[kTgParts];
  uint16_t masterVolume = 0x3FFF;
  TRelaxed<int32_t> masterFineTune{0};          // shared
  uint8_t programChanged[kTgParts];
  uint8_t partIsDrumKit[kTgParts];
  int32_t partBankTag[kTgParts];
  int32_t partProgramIndex[kTgParts];
  TRelaxed<uint8_t> partPolyMode[kTgParts];                // shared
  uint8_t lastKey[kTgParts], lastVelocity[kTgParts];
  uint8_t partMonoVelocity[kTgParts];
  uint8_t glideFromKey[kTgParts];
  uint8_t drumKeyEdit[kTgParts][128][kTgDrumKeyEditBytes];
  STgScale partScale[kTgParts];                 // shared
  int8_t partUserScale[kTgParts][12];
  int32_t noteByPriority[kTgParts][6];
  int32_t coarseTuneSemis[kTgParts];
  TRelaxed<uint8_t> sequencerTrackVolume[kTgParts];       // shared
  TRelaxed<uint8_t> partToMainBus[kTgParts];              // shared
  TRelaxed<int32_t> partUsesEffectGroup1[kTgParts];       // shared
  TRelaxed<uint8_t> drumGroupLevel[kTgParts][kTgDrumGroups];  // shared
  uint8_t rhythmPart[kTgParts];
  TRelaxed<int8_t> userScale[12];               // shared
  TRelaxed<int8_t> quarterToneScale[12];        // shared
  int8_t extraScaleTables[14][12];
  int8_t noteTuningTable[128];

 private:
  // Input ring.
  bool tryQueue(const STgInputEvent& event);
  void queueAfterRoom(const STgInputEvent& event);
  void executeRing();
  void execute(const STgInputEvent& event);
  void executeSysEx(const uint8_t* body, int length);
  void executeNrpn(int channel, int msb, int lsb, int value);
  bool queueControl(STgInputEvent& event, int channel, uint8_t controller, uint8_t value);

  // Channel state, program selection, resets.
  void resetChannel(int channel);
  void resetDrumKeyEdits(int channel);
  void forgetNotePriorities(int channel);
  void allNotesOff(int channel);
  void allSoundOff(int channel);
  void resetAllControllers(int channel);
  void systemReset();
  void selectProgram(int part, int msb, int lsb, int program);
  void setEmptyProgram(int part, bool resetTag);
  void takeEffects(int part, const uint8_t* record);
  int romIndexOf(int msb, int lsb, int program) const;

  std::shared_ptr<const SoundData> m_sound;
  ITgEffects* m_fx;
  ITgVoices* m_voices;
  std::unique_ptr<ITgEffects> m_ownFx;
  std::unique_ptr<ITgVoices> m_ownVoices;
  CTgVoicePool* m_pool = nullptr;
  std::vector<uint16_t> m_romIndex;  // (bank 120/121, LSB 0-63, program) → list position

  TOverflowRing<STgInputEvent, kTgRingSize, kTgOverflowSize> m_input;  // producers under m_lock
  CByteSpinLock m_lock;
  CTgSysExPool m_sysEx;
  std::atomic<uint32_t> m_droppedSysEx{0};
};

}  // namespace tonegen
