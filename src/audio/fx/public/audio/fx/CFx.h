#pragma once
// The effects processor: four effect slots on the engine's send buses, each running one DSP
// effect of the 37 classes and returning a stereo pair to the main bus. Slots work in pairs
// (0-1 and 2-3); the second slot's return can feed the first slot's input (the chain). A
// type change fades the old effect out over 640 samples, runs one silent block in which the
// new one restarts and takes its program, then fades the new one in. MIDI performance data
// and the tempo drive the DSPs' modulation sources.
//
// Threads: process() runs on the audio thread (the thread that built the processor until
// process() first runs elsewhere). Calls made on the audio thread apply at once; calls from
// any other thread are posted to a fixed command ring that the audio thread drains at the
// start of its next block. A command that finds the ring full (a burst far beyond any style
// change or set-list recall, or a stalled audio thread) makes its caller wait while the audio
// thread drains, unless the caller is the engine pump or the audio thread has stopped: the
// command is then kept in the ring's overflow, or dropped once that is full too; both are
// counted (FxCommandRing.h). The query functions read audio-thread state and are for the
// audio thread or a quiet processor.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxCommandRing.h"
#include "audio/fx/FxConvParam.h"
#include "audio/fx/FxDspTable.h"
#include "audio/fx/FxVariations.h"

namespace audio {

constexpr int kFxSlots = 4;
constexpr int kFxBlockFrames = 64;
constexpr int kFxFadeFrames = 640;
constexpr int kFxBusCount = 6;  // 0-3 the slots' mono sends, 4-5 the dry main pair
constexpr const char* kFxVariationFile = "/home/root/tmp/TM-62_FxProgVariation.bin";

struct SFxProgram {
  char name[32];
  int32_t effectNumber;
  float values[kFxParamCount];
};

struct SFxOptions {
  std::string boardRoot;  // prefix of the board's absolute paths ("" on the board)
  SFxWorkBuffer* (*allocate)() = allocFxWorkBuffer;
  // Makes the instance of a DSP index (tests put recording classes in).
  std::unique_ptr<CFxDsp> (*createDsp)(int dspIndex, SFxWorkBuffer* buffer, uint32_t queueSets) =
      createFxDsp;
};

class CFx {
 public:
  // Fails with an "[FX]" message and std::bad_alloc when a work buffer cannot be allocated.
  explicit CFx(const SFxOptions& options = SFxOptions());
  virtual ~CFx();
  CFx(const CFx&) = delete;
  CFx& operator=(const CFx&) = delete;

  // One engine block: buses[0..3] the sends (the chain adds into 0 and 2), buses[4..5] the
  // dry pair; the main mix is written to out[4..5]. At most 64 frames.
  void process(float* const* in, float* const* out, int frames);

  virtual void setSampleRate(float fs);
  virtual void setModeWord(int32_t mode);
  virtual void noteOff(int channel, int note, int velocity);
  virtual void noteOn(int channel, int note, int velocity);
  virtual void controlChange(int channel, int controller, int value);
  virtual void channelPressure(int channel, int value);
  virtual void pitchBend(int channel, int value14);
  virtual void allSoundOff(int channel);
  virtual void resetAllControllers(int channel);

  void setParam(int slot, int id, int offset, float v);
  void setEffectType(int slot, int effectNumber, int useDefaults);
  // Decodes the packed setting (travelling by value) into the slot's program: 0, or 1 for an
  // effect number without a conversion table (no effect, thru).
  int loadVariation(int slot, const SPackedFxSetting& packed);
  // The same for a staging record, whose use-defaults byte is then cleared.
  int loadVariation(int slot, SEffectSlotSetting& setting);
  void setTempo(float bpm);
  void setChainLevel(int pair, int level);
  // The MIDI channel (0..15, -1 none) that drives group 0 (slots 0-1) or 1 (slots 2-3).
  void setGroupChannel(int group, int channel);

  CFxVariations& variations() { return *m_variations; }

  // Queries (audio thread or a quiet processor).
  const SFxProgram& program(int slot) const { return m_programs[SlotIndex(slot)]; }
  CFxDsp* activeDsp(int slot) const { return m_slots[SlotIndex(slot)].active; }
  CFxDsp* fadingDsp(int slot) const { return m_slots[SlotIndex(slot)].fading; }
  CFxDsp* dsp(int slot, int dspIndex) const;
  int32_t fadeCounter(int slot) const { return m_slots[SlotIndex(slot)].fadeCounter; }
  bool slotActive(int slot) const { return m_slots[SlotIndex(slot)].activeFlag != 0; }
  bool usesDefaults(int slot) const { return m_slots[SlotIndex(slot)].useDefaults != 0; }
  bool hasCurrentPacked(int slot) const { return m_slots[SlotIndex(slot)].hasPacked; }
  const SPackedFxSetting& currentPacked(int slot) const { return m_slots[SlotIndex(slot)].packed; }
  float chainLevel(int index) const { return m_chainLevels[index & 3]; }
  float tempo() const { return m_tempo; }
  const float* slotReturn(int slot, int channel) const {
    return m_returns[2 * SlotIndex(slot) + (channel & 1)];
  }
  bool commandsPending() const { return !m_commands.empty(); }
  // Commands that found the ring full and were kept, those dropped because its overflow was
  // full too, those queued now and the most ever queued at once.
  uint32_t keptCommands() const { return m_commands.keptCount(); }
  uint32_t queuedCommands() const { return m_commands.size(); }
  uint32_t droppedCommands() const { return m_commands.droppedCount(); }
  uint32_t mostQueuedCommands() const { return m_commands.mostQueued(); }

  static bool IsSlot(int slot) { return slot >= 0 && slot < kFxSlots; }

 private:
  struct SSlot {
    std::unique_ptr<CFxDsp> dsps[kFxDspCount];
    SFxWorkBuffer* buffers[2] = {nullptr, nullptr};
    CFxDsp* active = nullptr;
    CFxDsp* fading = nullptr;
    int selector = 0;
    int32_t fadeCounter = 0;
    uint8_t activeFlag = 0;
    uint8_t useDefaults = 0;
    bool hasPacked = false;
    SPackedFxSetting packed{};
  };

  enum ECommand : uint8_t {
    Cmd_SetParam, Cmd_SetEffectType, Cmd_LoadProgram, Cmd_SetTempo, Cmd_SetChainLevel,
    Cmd_SetGroupChannel, Cmd_NoteOn, Cmd_NoteOff, Cmd_Control, Cmd_Pressure, Cmd_PitchBend,
    Cmd_AllSoundOff, Cmd_ResetControllers, Cmd_SampleRate, Cmd_ModeWord,
  };
  struct SCommand {
    ECommand kind;
    int32_t a, b, c;
    float v;
    uint64_t written;
    SPackedFxSetting packed;
    float values[kFxParamCount];
  };
  static constexpr uint32_t kCommandCapacity = 64;  // a style activation or a set-list recall posts 14
  static constexpr uint32_t kCommandOverflow = 512;

  static int SlotIndex(int slot) { return slot & 3; }
  bool onAudioThread() const { return std::this_thread::get_id() == m_audioThread.load(); }
  void post(const SCommand& command);
  void post(ECommand kind, int a, int b, int c, float v);
  void apply(const SCommand& command);

  void applyParam(int slot, int id, int offset, float v);
  void applyEffectType(int slot, int effectNumber, int useDefaults);
  void applyProgram(int slot, const SCommand& command);
  void applyTempo(float bpm);
  void applyNoteOn(int channel, int note, int velocity);
  void applyNoteOff(int channel);
  void applyControl(int channel, int controller, int value);
  template <class F>
  void forEachGroupOf(int channel, F&& f);
  void deliver(int group, int source, float value);
  void deliverToSlot(int slot, int source, float value);

  void stepSlot(int slot, float* const* in, int frames);
  void switchSlot(int slot);
  void chain(float* const* buses, int frames);
  void mainMix(float* const* in, float* const* out, int frames);

  float m_chainLevels[4] = {0, 0, 0, 0};
  float m_outputGain = 0.995f;
  float m_returns[2 * kFxSlots][kFxBlockFrames];
  SFxStereoOut m_returnPairs[kFxSlots];
  SFxProgram m_programs[kFxSlots];
  SSlot m_slots[kFxSlots];
  float m_tempo = 120.0f;
  int32_t m_heldNotes[2] = {0, 0};
  int32_t m_damper[2] = {0, 0};
  int32_t m_groupChannel[2] = {-1, -1};
  std::atomic<std::thread::id> m_audioThread;
  TFxCommandRing<SCommand, kCommandCapacity, kCommandOverflow> m_commands;
  std::unique_ptr<CFxVariations> m_variations;
};

}  // namespace audio
