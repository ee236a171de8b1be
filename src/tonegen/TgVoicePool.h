// The tone generator's 64 voices: held keys and note priorities per channel, the voice
// nodes with allocation and stealing, voice start and pitch, the control update every 512
// samples and the block renderer over 16 render groups. Everything runs on the audio thread
// except activeVoices(), which any thread may read.
#pragma once

#include <atomic>
#include <cstdint>

#include "tonegen/SoundData.h"
#include "tonegen/TgEnvelope.h"
#include "tonegen/TgLfo.h"
#include "tonegen/TgRandom.h"
#include "tonegen/TgRenderGroup.h"
#include "tonegen/TgSeams.h"
#include "tonegen/ToneGenerator.h"

namespace tonegen {

constexpr int kTgGroups = kTgVoices / kTgLanes;
constexpr int kTgHeldKeys = 128;
constexpr int kTgControlPeriod = 512;
constexpr int kTgStealFade = 32;
constexpr int kTgEndFade = 83;
// The byte of a drum layer (12 bytes of a drum-key record) that offsets the filter resonance:
// signed, in the element resonance's units.
constexpr int kTgDrumLayerResonance = 7;

enum ETgVoiceState : int8_t { Tg_VoiceFree = -1, Tg_VoiceWaiting = 0, Tg_VoiceSounding = 1 };

struct STgHeldKey {
  int32_t channel, key, velocity;
  uint8_t held, damperHeld, sostenutoHeld, excluded;
};

// A note's claim on a voice (fixed voice number); on the active or the free list.
struct STgNode {
  int32_t voice;
  int32_t channel, part, key, velocity, element, exclusiveGroup, startDelay, drumKeyOffset;
  uint8_t keyHeld, damperHeld, sostenutoHeld, active;
  const uint8_t *program, *common, *elementRecord, *drumKey;
};

struct STgVoice {
  int32_t number = 0;
  STgRenderGroup* group = nullptr;
  int lane = 0;
  // Life.
  int8_t state = Tg_VoiceFree;
  uint8_t keyHeld = 0, ending = 0, keyOffElement = 0, startPending = 0;
  int32_t countdown = 0;
  // Note, copied from the node at assignment.
  int32_t channel = 0, part = 0, key = 0, velocity = 0, element = 0, drumKeyOffset = 0;
  const uint8_t *program = nullptr, *common = nullptr, *elementRecord = nullptr, *drumKey = nullptr;
  // Resolved at the start.
  const uint8_t* layer = nullptr;
  const SampleHeader* sample = nullptr;
  int32_t drumGroup = -1;
  int32_t note = 0, playVelocity = 0;
  int32_t keyFollow = 0, offset = 0;           // 1/256 semitone
  int32_t portamento = 0, portamentoRate = 0;
  int32_t nextIncrementA = 0, nextIncrementB = 0;
  int32_t pitch = 0;  // the pitch the next increments are of (updatePitch)
  int32_t pitchModulation = 0;  // LFOs and pitch envelope
  int32_t loopLength = 0;
  bool looping = false;
  int32_t levelWord = 0, velocityLevel = 0;
  int32_t keyScale[2] = {0, 0};
  // Modulation.
  STgLfo lfo[2];
  STgEnvelope pitchEnv, filterEnv, ampEnv;
  int32_t ampTarget = 0;
  int32_t previousGain = 0, previousCoef = 0, previousResonance = 0;
  int32_t filterInputs[3] = {0, 0, 0};  // what the three were made of (updateFilter)
  int32_t randomPan = -1;  // 0-127 when the element asks for a random position
  uint8_t mainBus = 1;
  // Private controllers (copyPartCCsToKeyVoices).
  uint8_t ownControllers = 0, ccVolume = 0, ccExpression = 0, ccPan = 0, ccChorus = 0, ccReverb = 0;
};

class CTgVoicePool final : public ITgVoices {
 public:
  explicit CTgVoicePool(CToneGenerator& tg);

  void reset() override;
  void noteOn(int channel, int key, int velocity) override;
  void noteOff(int channel, int key) override;
  void damper(int channel, int value) override;
  void sostenuto(int channel, int value) override;
  void releaseKeys(int channel) override;
  void endVoices(int channel) override;
  void render(float* const* buses, int first, int count) override;
  int activeVoices() const override { return m_sounding.load(std::memory_order_relaxed); }
  void copyPartCCsToKeyVoices(int channel) override;
  bool probeKey(int channel, int part, int key, int32_t* increment, int32_t* level) override;

  // Inspection (tests, benchmarks).
  const STgVoice& voice(int v) const { return m_voices[v]; }
  const STgRenderGroup& group(int g) const { return m_groups[g]; }
  int activeNodes() const { return m_activeCount; }
  int heldKeys() const { return m_heldCount; }

 private:
  // Held keys and priorities.
  void holdKey(int c, int k, int v);
  void releaseHeldKey(int c, int k);
  void dropLooseKeys(int c);
  void recomputePriorities(int c);
  // Note handling.
  int partMode(int part) const;
  void monoPair(int part, int c, int& previous, int& current) const;
  void startNote(int part, int key, int velocity);
  void cutPartVoices(int part, int key, bool allKeys);
  void cutNode(int node);
  void retune(int part, int key);
  void releaseNode(int node);
  void releaseVoice(STgVoice& v);
  int allocate();
  void assign(int node);
  void moveToFree(int node);
  void endVoice(STgVoice& v, int fade);
  void freeVoice(STgVoice& v);
  void cancelVoice(STgVoice& v);
  // Voice start, pitch, control update (TgVoiceStart.cpp, TgVoiceControl.cpp).
  void startVoice(STgVoice& v);
  bool resolveMelodic(STgVoice& v);
  bool resolveDrum(STgVoice& v);
  void placeSample(STgVoice& v, const int16_t* base, bool alternative, bool reverse);
  int32_t scaleOffset(int part, int channel, int note);
  void updatePitch(STgVoice& v, bool atStart);
  void controlUpdate(STgVoice& v);
  struct SEnvelopes;
  SEnvelopes envelopes(const STgVoice& v, bool release) const;
  STgEnvelopeModulation envelopeModulation(const STgVoice& v, const uint8_t* base, int connections) const;
  void startEnvelopes(STgVoice& v);
  void releaseEnvelopes(STgVoice& v);
  bool advanceEnvelopes(STgVoice& v);
  int32_t pitchModulationOf(const STgVoice& v) const;
  void scaleLfoRates(STgVoice& v) const;
  int32_t source(const STgVoice& v, int number) const;
  int32_t connection(const STgVoice& v, const uint8_t* pair, int scale, int shift) const;
  int32_t amplitudeTarget(const STgVoice& v) const;
  // The filter, amplitude (from 0) and pan ramps of a voice that starts.
  void startRamps(STgVoice& v);
  void updateFilter(STgVoice& v, bool atStart);
  void updatePan(STgVoice& v, bool atStart);
  void setSends(STgVoice& v);
  int drumEdit(const STgVoice& v, int byte) const;
  int drumResonanceOffset(const STgVoice& v) const;
  void setAmplitudeRamp(STgVoice& v);
  void act(STgVoice& v);
  int controller(const STgVoice& v, int number) const;

  CToneGenerator& m_tg;
  const SoundData& m_sound;
  const int16_t* m_factoryWave;
  CTgRandom m_random;

  STgVoice m_voices[kTgVoices];
  STgRenderGroup m_groups[kTgGroups];
  STgNode m_nodes[kTgVoices];
  int m_active[kTgVoices];  // node numbers, oldest first
  int m_activeCount = 0;
  int m_free[kTgVoices];    // first freed first
  int m_freeCount = 0;
  STgHeldKey m_held[kTgHeldKeys];  // arrival order, oldest first
  int m_heldCount = 0;
  std::atomic<int> m_sounding{0};
  int32_t m_acc[64][kTgBusCount];
};

}  // namespace tonegen
