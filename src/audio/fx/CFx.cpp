/*
 * Runs four effect slots over each audio block and applies parameter, program, tempo and MIDI
 * changes to them. The public methods check their arguments and post commands, which apply at once
 * on the audio thread and otherwise wait for the next process call. There slots 1 and 3 run first,
 * chain feeds their returns into the input buses, slots 0 and 2 follow, and mainMix adds the four
 * returns to the dry signal. Changing an effect takes a fade of the old one, a silent block where
 * switchSlot loads the new one, and a later unmute, timed by the slot's fadeCounter.
 */
#include "audio/fx/CFx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/fx/FxConversions.h"

namespace audio {
namespace {

// Controllers 1..83 to their modulation source (0 = ignored).
uint8_t ControllerSource(int controller) {
  switch (controller) {
    case 1: return 9;    case 2: return 10;   case 4: return 11;   case 12: return 12;
    case 13: return 13;  case 16: return 14;  case 17: return 16;  case 18: return 15;
    case 19: return 17;  case 20: return 18;  case 21: return 19;  case 64: return 20;
    case 65: return 21;  case 66: return 22;  case 80: return 23;  case 81: return 24;
    case 82: return 25;  case 83: return 26;  default: return 0;
  }
}

enum EModSource : int {
  kSrcGate = 1, kSrcGateDamper = 2, kSrcTrigger = 3, kSrcTriggerDamper = 4, kSrcNote = 5,
  kSrcVelocity = 6, kSrcPressure = 7, kSrcPitchBend = 8, kSrcDamper = 20, kSrcTempo = 27,
};

constexpr float kReleased = 0.5f;
constexpr int kDamperDown = 63;  // values above it hold the damper down
constexpr int kUnmuteAfter = kFxFadeFrames - 1;

float Value7(int v) { return indexToValue(v - 1, 127, 0); }
float Clamp01(float v) { return clampFinite(v, 0.0f, 1.0f); }

void InitProgram(SFxProgram& p) {
  std::memset(&p, 0, sizeof p);
  std::snprintf(p.name, sizeof p.name, "%s", "Init Program");
  p.values[kParamCmnDryWet] = 1.0f;
  p.values[kParamCmnInputLevel] = 0.5f;
  p.values[kParamCmnOutputLevel] = 0.5f;
  for (int n = 0; n < 4; ++n) p.values[kParamCmnDMod0Amount + 4 * n] = 0.5f;
}

// The ids left out, 0, 2, 3, 7 to 15 and 31, keep what the effect holds when switchSlot loads a
// program.
bool WrittenFromProgram(int id) {
  return id == 1 || (id >= 4 && id <= 6) || (id >= 16 && id <= 30) || id >= 32;
}

}  // namespace

// Until process first runs, the constructing thread counts as the audio thread and its commands
// apply directly.
CFx::CFx(const SFxOptions& options) : m_audioThread(std::this_thread::get_id()) {
  std::memset(m_returns, 0, sizeof m_returns);
  for (int s = 0; s < kFxSlots; ++s) {
    m_returnPairs[s] = SFxStereoOut{m_returns[2 * s], m_returns[2 * s + 1]};
    InitProgram(m_programs[s]);
  }
  m_variations.reset(new CFxVariations(*this));
  m_variations->pushDefaultEffectVariation();
  m_variations->loadEffectVariationFile(options.boardRoot + kFxVariationFile);
  for (SSlot& slot : m_slots) {
    for (SFxWorkBuffer*& buffer : slot.buffers) {
      buffer = options.allocate ? options.allocate() : nullptr;
      if (buffer == nullptr) {
        std::printf("[FX] no memory for the effect work buffers\n");
        // A constructor that throws gets no destructor call, so the buffers of every slot are
        // released here.
        for (SSlot& s : m_slots)
          for (SFxWorkBuffer*& b : s.buffers) freeFxWorkBuffer(b), b = nullptr;
        throw std::bad_alloc();
      }
    }
    for (int i = 0; i < kFxDspCount; ++i)
      slot.dsps[i] = options.createDsp(i, slot.buffers[0], kFxSlotQueueSets);
  }
  for (SSlot& slot : m_slots) {
    slot.active = slot.dsps[kFxDspNoEffect].get();
    slot.active->setSampleRate(kFxEngineRate);
    slot.active->reset();
  }
}

CFx::~CFx() {
  for (SSlot& slot : m_slots) {
    // The effects go before the work buffers they were given.
    for (auto& d : slot.dsps) d.reset();
    for (SFxWorkBuffer* b : slot.buffers) freeFxWorkBuffer(b);
  }
}

CFxDsp* CFx::dsp(int slot, int dspIndex) const {
  if (dspIndex < 0 || dspIndex >= kFxDspCount) return nullptr;
  return m_slots[SlotIndex(slot)].dsps[dspIndex].get();
}

// Commands ------------------------------------------------------------------------------

void CFx::post(const SCommand& command) {
  // Applied directly, a command overtakes those that other threads still have in the queue.
  if (onAudioThread()) apply(command);
  else m_commands.push(command);
}

void CFx::post(ECommand kind, int a, int b, int c, float v) {
  SCommand cmd;
  cmd.kind = kind;
  cmd.a = a;
  cmd.b = b;
  cmd.c = c;
  cmd.v = v;
  cmd.written = 0;
  post(cmd);
}

void CFx::apply(const SCommand& c) {
  switch (c.kind) {
    case Cmd_SetParam: applyParam(c.a, c.b, c.c, c.v); break;
    case Cmd_SetEffectType: applyEffectType(c.a, c.b, c.c); break;
    case Cmd_LoadProgram: applyProgram(c.a, c); break;
    case Cmd_SetTempo: applyTempo(c.v); break;
    case Cmd_SetChainLevel:
      m_chainLevels[2 * c.a] = m_chainLevels[2 * c.a + 1] = c.v;
      break;
    case Cmd_SetGroupChannel: m_groupChannel[c.a] = c.b; break;
    case Cmd_NoteOn: applyNoteOn(c.a, c.b, c.c); break;
    case Cmd_NoteOff: applyNoteOff(c.a); break;
    case Cmd_Control: applyControl(c.a, c.b, c.c); break;
    case Cmd_Pressure:
      forEachGroupOf(c.a, [&](int g) { deliver(g, kSrcPressure, 0.5f + 0.5f * Value7(c.b)); });
      break;
    case Cmd_PitchBend:
      forEachGroupOf(c.a, [&](int g) { deliver(g, kSrcPitchBend, indexToValue(c.b - 1, 16383, 0)); });
      break;
    case Cmd_AllSoundOff: forEachGroupOf(c.a, [&](int g) { m_heldNotes[g] = 0; }); break;
    case Cmd_ResetControllers:
      forEachGroupOf(c.a, [&](int g) { m_heldNotes[g] = 0, m_damper[g] = 0; });
      break;
    case Cmd_SampleRate:
      for (SSlot& s : m_slots) s.active->setSampleRate(c.v);
      break;
    case Cmd_ModeWord:
      for (SSlot& s : m_slots) s.active->setModeWord(c.a);
      break;
  }
}

// Public operations ---------------------------------------------------------------------

void CFx::setSampleRate(float fs) {
  if (std::isfinite(fs) && fs > 0.0f) post(Cmd_SampleRate, 0, 0, 0, fs);
}
void CFx::setModeWord(int32_t mode) { post(Cmd_ModeWord, mode, 0, 0, 0.0f); }
void CFx::noteOff(int channel, int, int) { post(Cmd_NoteOff, channel & 0x0F, 0, 0, 0.0f); }
void CFx::noteOn(int channel, int note, int velocity) {
  post(Cmd_NoteOn, channel & 0x0F, note & 0x7F, velocity & 0x7F, 0.0f);
}
void CFx::controlChange(int channel, int controller, int value) {
  post(Cmd_Control, channel & 0x0F, controller & 0x7F, value & 0x7F, 0.0f);
}
void CFx::channelPressure(int channel, int value) {
  post(Cmd_Pressure, channel & 0x0F, value & 0x7F, 0, 0.0f);
}
void CFx::pitchBend(int channel, int value14) {
  post(Cmd_PitchBend, channel & 0x0F, value14 & 0x3FFF, 0, 0.0f);
}
void CFx::allSoundOff(int channel) { post(Cmd_AllSoundOff, channel & 0x0F, 0, 0, 0.0f); }
void CFx::resetAllControllers(int channel) {
  post(Cmd_ResetControllers, channel & 0x0F, 0, 0, 0.0f);
}

void CFx::setParam(int slot, int id, int offset, float v) {
  if (!IsSlot(slot) || id < 0 || id >= kFxParamCount || std::isnan(v)) return;
  post(Cmd_SetParam, slot, id, offset, Clamp01(v));
}

void CFx::setEffectType(int slot, int effectNumber, int useDefaults) {
  if (!IsSlot(slot)) return;
  // Cleared here, in the caller's order, so a selection made right after it stands.
  m_variations->clearSelectedEffectVariation(slot);
  post(Cmd_SetEffectType, slot, effectNumber, useDefaults ? 1 : 0, 0.0f);
}

int CFx::loadVariation(int slot, const SPackedFxSetting& packed) {
  if (!IsSlot(slot)) return -1;
  SCommand cmd;
  cmd.kind = Cmd_LoadProgram;
  cmd.a = slot;
  cmd.written = 0;
  cmd.packed = packed;
  // The class tables are read-only, so the caller decodes (and reports) on its own thread.
  const CFxDsp* decoder = m_slots[slot].dsps[getFxDspIndex(packed.effectNumber)].get();
  // Bit id of written marks values[id] as filled. The result travels in b, where 0 makes
  // applyProgram keep the packed form as valid, and also goes back to the caller.
  cmd.b = decoder->convParam(packed, cmd.values, &cmd.written);
  post(cmd);
  return cmd.b;
}

int CFx::loadVariation(int slot, SEffectSlotSetting& setting) {
  const int r = loadVariation(slot, setting.packed);
  if (IsSlot(slot)) setting.useDefaults = 0;
  return r;
}

void CFx::setTempo(float bpm) {
  if (!std::isfinite(bpm) || bpm <= 0.0f) return;
  post(Cmd_SetTempo, 0, 0, 0, bpm);
}

void CFx::setChainLevel(int pair, int level) {
  if (pair != 0 && pair != 1) return;
  level = level < 0 ? 0 : (level > 127 ? 127 : level);
  // 127 is raised to exactly 0.5, so that chain's sum of left and right is their mean at full
  // level; 64 gives 0.25.
  post(Cmd_SetChainLevel, pair, 0, 0, level == 127 ? 0.5f : float(level) / 256.0f);
}

void CFx::setGroupChannel(int group, int channel) {
  // A channel of -1 matches no message, which turns the group's MIDI off.
  if ((group != 0 && group != 1) || channel < -1 || channel > 15) return;
  post(Cmd_SetGroupChannel, group, channel, 0, 0.0f);
}

// Applied on the audio thread -----------------------------------------------------------

void CFx::applyParam(int slot, int id, int offset, float v) {
  SSlot& s = m_slots[slot];
  // The flag is 0 while an effect fades out only to be restarted itself; a parameter now would
  // alter the fading sound, so it is dropped.
  if (s.activeFlag == 0) return;
  s.active->setParam(id, offset, v);
}

void CFx::applyEffectType(int slot, int effectNumber, int useDefaults) {
  SSlot& s = m_slots[slot];
  // A negative counter means no change is under way. A further selection during a fade keeps the
  // old effect and the frames already counted, and replaces only the one that comes next.
  if (s.fadeCounter < 0) {
    s.fadeCounter = kFxFadeFrames;
    s.fading = s.active;
    s.fading->setParam(kParamCmnMute, 0, 1.0f);
  }
  s.activeFlag = 0;
  s.active = s.dsps[getFxDspIndex(effectNumber)].get();
  if (s.active != s.fading) {
    // The incoming effect needs the buffer that the fading one is not using. If that is buffer 0
    // the selector goes to 1, and a second selection in the same fade leaves it there.
    if (s.fading != nullptr && s.fading->workBuffer() == s.buffers[s.selector]) s.selector ^= 1;
    s.active->attachWorkBuffer(s.buffers[s.selector]);
    s.activeFlag = 1;
  }
  s.useDefaults = uint8_t(useDefaults);
  m_programs[slot].effectNumber = effectNumber;
}

void CFx::applyProgram(int slot, const SCommand& c) {
  SFxProgram& p = m_programs[slot];
  // Ids without a bit keep their earlier value. The running effect does not change: switchSlot
  // reads the program, unless defaults were asked for, so a load counts for the current change if
  // it is applied before the switch.
  for (int id = 0; id < kFxParamCount; ++id)
    if (c.written & (uint64_t(1) << id)) p.values[id] = c.values[id];
  SSlot& s = m_slots[slot];
  s.hasPacked = c.b == 0;
  s.packed = c.packed;
}

void CFx::applyTempo(float bpm) {
  if (bpm == m_tempo) return;
  m_tempo = bpm;
  for (int s = 0; s < kFxSlots; ++s)
    if (m_programs[s].effectNumber != 0) m_slots[s].active->setTempo(0, bpm);
  const float v = Clamp01(normaliseParam(bpm, 40.0f, 240.0f));
  for (int s = 0; s < kFxSlots; ++s) deliverToSlot(s, kSrcTempo, v);
}

template <class F>
void CFx::forEachGroupOf(int channel, F&& f) {
  for (int g = 0; g < 2; ++g)
    if (m_groupChannel[g] == channel) f(g);
}

void CFx::deliverToSlot(int slot, int source, float value) {
  // During a change to another effect this is the incoming one, so the outgoing one gets no more
  // modulation. One source may drive several destinations, so the search does not stop at a match.
  CFxDsp* d = m_slots[slot].active;
  if (d->dryWetDModSource() == source) d->setParam(kParamCmnDryWetDModValue, 0, value);
  for (int n = 0; n < 4; ++n)
    if (d->dmodSource(n) == source) d->setParam(kParamCmnDMod0Value + 4 * n, 0, value);
}

void CFx::deliver(int group, int source, float value) {
  deliverToSlot(2 * group, source, value);
  deliverToSlot(2 * group + 1, source, value);
}

void CFx::applyNoteOn(int channel, int note, int velocity) {
  forEachGroupOf(channel, [&](int g) {
    if (++m_heldNotes[g] == 1) {
      deliver(g, kSrcGate, 1.0f);
      deliver(g, kSrcGateDamper, 1.0f);
    }
    // The drop to 0.5 before 1 gives each note a fresh rise, even while others are held; the gate
    // above rises for the first held note only.
    deliver(g, kSrcTrigger, kReleased);
    deliver(g, kSrcTrigger, 1.0f);
    deliver(g, kSrcTriggerDamper, kReleased);
    deliver(g, kSrcTriggerDamper, 1.0f);
    deliver(g, kSrcNote, Value7(note));
    deliver(g, kSrcVelocity, Value7(velocity));
  });
}

void CFx::applyNoteOff(int channel) {
  forEachGroupOf(channel, [&](int g) {
    // The count stays at 0 on a surplus note off, which still sends the releases. With two notes
    // held, the first off leaves 1 and sends nothing.
    if (m_heldNotes[g] > 0) --m_heldNotes[g];
    if (m_heldNotes[g] > 0) return;
    const bool damperUp = m_damper[g] <= kDamperDown;
    deliver(g, kSrcGate, kReleased);
    if (damperUp) deliver(g, kSrcGateDamper, kReleased);
    deliver(g, kSrcTrigger, kReleased);
    if (damperUp) deliver(g, kSrcTriggerDamper, kReleased);
  });
}

void CFx::applyControl(int channel, int controller, int value) {
  forEachGroupOf(channel, [&](int g) {
    if (controller == 64) {
      const int old = m_damper[g];
      m_damper[g] = value;
      // Only the crossing counts: 100 to 20 releases, 100 to 70 does not, and a held note
      // postpones the release to its note off.
      if (value <= kDamperDown && old > kDamperDown && m_heldNotes[g] == 0) {
        deliver(g, kSrcGateDamper, kReleased);
        if (m_heldNotes[g] == 0) deliver(g, kSrcTriggerDamper, kReleased);
      }
      deliver(g, kSrcDamper, Value7(value));
      return;
    }
    const int source = controller <= 83 ? ControllerSource(controller) : 0;
    if (source != 0) deliver(g, source, Value7(value));
  });
}

// The block -----------------------------------------------------------------------------

void CFx::process(float* const* in, float* const* out, int frames) {
  const std::thread::id self = std::this_thread::get_id();
  if (m_audioThread.load(std::memory_order_relaxed) != self) m_audioThread.store(self);
  // Drained before the check on frames, so a call with 0 frames still applies what is queued.
  m_commands.drain([this](const SCommand& c) { apply(c); });
  if (frames <= 0) return;
  if (frames > kFxBlockFrames) frames = kFxBlockFrames;
  stepSlot(1, in, frames);
  stepSlot(3, in, frames);
  // Writes into the caller's input buses, so slots 1 and 3 must be done and slots 0 and 2 still to
  // come.
  chain(in, frames);
  stepSlot(0, in, frames);
  stepSlot(2, in, frames);
  mainMix(in, out, frames);
}

void CFx::stepSlot(int slot, float* const* in, int frames) {
  SSlot& s = m_slots[slot];
  // Above 0 the counter holds the frames the old effect still has to fade: 100 left with blocks of
  // 64 gives 36, then 0, and the next block switches.
  if (s.fadeCounter > 0) {
    s.fading->process(in, m_returnPairs, frames, slot);
    s.fading->clearQueue();
    s.fadeCounter = s.fadeCounter > frames ? s.fadeCounter - frames : 0;
    return;
  }
  if (s.fadeCounter == 0) {
    // No effect runs in this block; without the clearing, chain and mainMix would add the previous
    // block's returns again.
    std::memset(m_returns[2 * slot], 0, sizeof m_returns[0]);
    std::memset(m_returns[2 * slot + 1], 0, sizeof m_returns[0]);
    switchSlot(slot);
    s.fadeCounter = -frames;
    return;
  }
  s.active->process(in, m_returnPairs, frames, slot);
  s.active->clearQueue();
  // Negative values count the frames since the switch, the silent block included. If the fade were
  // 256 frames, blocks of 64 would pass -64, -128, -192 and unmute at -256; the counter then
  // rests, so the unmute is sent once.
  if (s.fadeCounter >= -kUnmuteAfter) {
    s.fadeCounter -= frames;
    if (s.fadeCounter < -kUnmuteAfter) s.active->setParam(kParamCmnMute, 0, 0.0f);
  }
}

// The new effect restarts from its initial state and takes its whole program at offset 0.
void CFx::switchSlot(int slot) {
  SSlot& s = m_slots[slot];
  s.activeFlag = 1;
  s.fading = nullptr;
  CFxDsp* d = s.active;
  d->applyModulationNow();
  d->setSampleRate(kFxEngineRate);
  if (s.useDefaults) {
    // Ids 8 to 15 are skipped here as in WrittenFromProgram, so neither path overwrites what they
    // hold.
    for (int id = 0; id < kFxParamCount; ++id)
      if (id < 8 || id >= 16) d->setParam(id, 0, Clamp01(d->getDefaultParam(id)));
    s.hasPacked = false;
  } else {
    const SFxProgram& p = m_programs[slot];
    for (int id = 0; id < kFxParamCount; ++id)
      if (WrittenFromProgram(id)) d->setParam(id, 0, Clamp01(p.values[id]));
  }
}

void CFx::chain(float* const* buses, int frames) {
  for (int pair = 0; pair < 2; ++pair) {
    float* bus = buses[2 * pair];
    // Pair 0 takes slot 1, rows 2 and 3 of the returns, into bus 0; pair 1 takes slot 3, rows 6
    // and 7, into bus 2.
    const float* l = m_returns[2 * (2 * pair + 1)];
    const float* r = m_returns[2 * (2 * pair + 1) + 1];
    const float gl = m_chainLevels[2 * pair];
    const float gr = m_chainLevels[2 * pair + 1];
    for (int i = 0; i < frames; ++i) bus[i] += l[i] * gl + r[i] * gr;
  }
}

void CFx::mainMix(float* const* in, float* const* out, int frames) {
  for (int ch = 0; ch < 2; ++ch) {
    const float* dry = in[4 + ch];
    float* main = out[4 + ch];
    for (int i = 0; i < frames; ++i) {
      float x = dry[i];
      for (int s = 0; s < kFxSlots; ++s) x += m_returns[2 * s + ch][i];
      // The limit comes before the gain, so the gain sets the highest output level; a NaN sum is
      // replaced by silence for that sample.
      main[i] = std::isnan(x) ? 0.0f : clampFinite(x, -1.0f, 1.0f) * m_outputGain;
    }
  }
}

}  // namespace audio
