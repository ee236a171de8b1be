/*
 * Turns requests for sounds, volumes, tuning and effects into MIDI messages, direct writes to the
 * tone generator's fields and calls on the effects processor. PartOf first resolves a panel part
 * to a tone-generator part, which indexes the part fields, and a receive channel, which addresses
 * messages and controllers. The two can differ, so one must not be used for the other. Calls that
 * find no tone generator or effects processor skip that work or return an empty, 0 or -1 result.
 */
#include "app/synth/SynthApi.h"

#include <atomic>
#include <cstring>

#include "app/PumpHandOff.h"
#include "app/hub/MidiApi.h"
#include "app/hub/SoundNumbering.h"
#include "app/presets/PresetRecords.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/SynthPeers.h"
#include "app/synth/UserSettings.h"
#include "audio/fx/CFx.h"
#include "audio/fx/FxEffectGroup.h"
#include "tonegen/ToneGenerator.h"
#include "ui/core/LcdModel.h"

namespace {

using app::synth::settingSigned;
using tonegen::CToneGenerator;

constexpr int kDrumGroupBytes[tonegen::kTgDrumGroups] = {0, 1, 3, 2, 4, 5, 6, 7};  // groups 2 and 3 swap
constexpr int kSoundNameBytes = 12;
constexpr int kNoCategory = 20;  // past the last sound
constexpr int kBlinkTicks = 20;

std::atomic<int32_t> g_nBlinkDelay{0};

int Clamp(int n, int nLow, int nHigh) { return n < nLow ? nLow : n > nHigh ? nHigh : n; }
// Limits a value to the seven bits of a MIDI data byte: 200 becomes 127 and -5 becomes 0.
uint8_t Data(int n) { return uint8_t(Clamp(n, 0, 127)); }

CToneGenerator* Tg() { return tonegen::g_pToneGenerator.load(std::memory_order_acquire); }

// The tone-generator part of a panel part and that part's receive channel (-1 when none).
struct SPart {
  int part;
  int channel;
};
// The panel part and its track number are both clamped, so the returned part is a valid index. The
// channel can be -1, which callers must test before they send or index by it.
SPart PartOf(const CToneGenerator& rkTg, int nPart) {
  const int nTgPart = Clamp(api::midi::getTrackNumber(Clamp(nPart, 0, api::midi::TrackIndexNum - 1)), 0,
                            tonegen::kTgParts - 1);
  const int nChannel = rkTg.receiveChannel[nTgPart];
  return {nTgPart, nChannel >= 0 && nChannel < tonegen::kTgParts ? nChannel : -1};
}

void Cc(CToneGenerator& roTg, int nChannel, int nController, int nValue) {
  roTg.putMidiMessage(0xB0, nChannel, uint8_t(nController), Data(nValue), 0);
}

// Registered parameter 0 (pitch-bend range) or 1 (fine tuning).
void Rpn(CToneGenerator& roTg, int nChannel, int nParameter, int nValue) {
  // Controllers 101 and 100 select the parameter and 6 then sets it. The order matters: a value
  // sent first would go to whichever parameter was selected before.
  Cc(roTg, nChannel, 101, 0);
  Cc(roTg, nChannel, 100, nParameter);
  Cc(roTg, nChannel, 6, nValue);
}

// The user's pitch-bend range for the upper parts 0-2 when set, else the part's own.
int BendRangeOf(int nPart, int nOwn) {
  const int nUser = settingSigned(app::synth::Setting_PitchBendRange);
  return nPart >= api::midi::Upper1 && nPart <= api::midi::Upper3 && nUser >= 0 ? nUser : nOwn;
}

int SoundCount(const CToneGenerator& rkTg) { return app::hub::soundCount(rkTg.soundData()); }

int CategoryOf(const CToneGenerator& rkTg, int n) {
  const tonegen::ProgramListEntry* pkEntry = app::hub::soundEntry(rkTg.soundData(), n);
  return pkEntry ? pkEntry->flags : kNoCategory;
}

audio::CFx* Fx() { return app::synthPeers().effects(); }

}  // namespace

namespace api {
namespace synth {

// Loads one stored part. Poly mode and sound number belong to the part and are set even when it
// receives on no channel; the rest needs a channel and is dropped without one. The program is sent
// only when applyProgram is nonzero, while volume, tuning and sends go out either way.
void setTrackInfo(const STrackParams& r, int part, int applyProgram) {
  CToneGenerator* poTg = Tg();
  if (!poTg) return;
  part = Clamp(part, 0, api::midi::TrackIndexNum - 1);
  const SPart t = PartOf(*poTg, part);
  poTg->partPolyMode[t.part] = r.monoPoly;
  const int nMsb = r.bankMsb == 0 ? 121 : r.bankMsb;  // 0 stands for the melodic bank
  api::midi::setTrackSoundNum(t.part, app::hub::soundNumberOf(poTg->soundData(), nMsb, r.bankLsb, r.program));
  if (t.channel < 0) return;
  const int c = t.channel;
  // Controller 120 is All Sound Off: notes still sounding on a muted part are cut at once.
  if (r.muted()) Cc(*poTg, c, 120, 0);
  if (applyProgram != 0) {
    // Bank select takes effect only with the next program change, so both bank bytes must go
    // first.
    Cc(*poTg, c, 0, nMsb);
    Cc(*poTg, c, 32, r.bankLsb);
    poTg->putMidiMessage(0xC0, c, Data(r.program), 0, 0);
  }
  Cc(*poTg, c, 7, r.volume);
  // Limited just as Cc limits the sent value, so the stored setting and the tone generator agree.
  storePartVolumeSetting(part, Data(r.volume));
  // A negative pan is not a position: it takes the part off the main bus, and no pan controller is
  // sent.
  if (r.pan < 0) {
    poTg->partToMainBus[t.part] = 0;
  } else {
    poTg->partToMainBus[t.part] = 1;
    Cc(*poTg, c, 10, r.pan);
  }
  Rpn(*poTg, c, 1, r.fineTune);
  // The eight sound bytes have two meanings. With monoPoly nonzero they go to controllers 71 to
  // 78, and transpose gives whole octaves, truncated toward zero: -12 gives -1, while 7 and -7
  // give 0. With monoPoly 0 they are drum group levels and the octave is 0.
  if (r.monoPoly != 0) {
    api::midi::setTrackOctave(part, r.transpose / 12);
    for (int i = 0; i < 8; ++i) Cc(*poTg, c, 71 + i, r.sound[i]);
  } else {
    api::midi::setTrackOctave(part, 0);
    for (int g = 0; g < tonegen::kTgDrumGroups; ++g) poTg->drumGroupLevel[c][g] = Data(r.sound[kDrumGroupBytes[g]]);
  }
  poTg->partUsesEffectGroup1[t.part] = r.effectGroup == 0 ? 1 : 0;
  Cc(*poTg, c, 91, r.reverbSend);
  storeEffect1Send(part, Data(r.reverbSend));
  Cc(*poTg, c, 93, r.chorusSend);
  storeEffect2Send(part, Data(r.chorusSend));
  Rpn(*poTg, c, 0, BendRangeOf(part, r.bendRange));
}

void setSoundToTrack(int part, int soundNumber, int takeEffects) {
  CToneGenerator* poTg = Tg();
  if (!poTg) return;
  api::midi::BankProgramNumber t;
  api::midi::getMidiBankAndPcFromSoundNum(soundNumber, &t);
  const SPart tPart = PartOf(*poTg, part);
  if (takeEffects != 0) {
    poTg->takeProgramEffects = 1;
    poTg->partUsesEffectGroup1[tPart.part] = 1;
  }
  if (tPart.channel < 0) return;
  Cc(*poTg, tPart.channel, 0, t.bankSelectMsb);
  Cc(*poTg, tPart.channel, 32, t.bankSelectLsb);
  poTg->putMidiMessage(0xC0, tPart.channel, Data(t.programChange), 0, 0);
}

// Here part counts tone-generator parts, and one out of range is dropped rather than clamped, so
// it changes no other part's number.
void setTrackSoundNumFromProgramChange(int part, int msb, int lsb, int program) {
  const CToneGenerator* pkoTg = Tg();
  if (!pkoTg || part < 0 || part >= tonegen::kTgParts) return;
  api::midi::setTrackSoundNum(part, app::hub::soundNumberOf(pkoTg->soundData(), msb, lsb, program));
}

int getSoundMaxNum() {
  const CToneGenerator* pkoTg = Tg();
  return pkoTg ? SoundCount(*pkoTg) - 1 : -1;
}

std::string getSoundName(int n) {
  const CToneGenerator* pkoTg = Tg();
  const tonegen::ProgramListEntry* pkEntry = pkoTg ? app::hub::soundEntry(pkoTg->soundData(), n) : nullptr;
  if (!pkEntry) return std::string();
  // A name that fills all 12 bytes has no terminator, so the length search is bounded.
  return std::string(pkEntry->name, strnlen(pkEntry->name, kSoundNameBytes));
}

// Jumps to the start of a category, wrapping at the list's ends. With sounds 0-1 in category A and
// 2-4 in B, up from 1 gives 2 and up from 3 gives 0. Down steps back one sound, then to the start
// of the run found there: from 4 it gives 2, from 2 it gives 0, and from 0 it wraps round to 2.
int getCategoryJumpSound(int n, int up) {
  const CToneGenerator* pkoTg = Tg();
  const int nCount = pkoTg ? SoundCount(*pkoTg) : 0;
  if (nCount <= 0) return 0;
  const int nLast = nCount - 1;
  n = Clamp(n, 0, nLast);
  if (up != 0) {
    const int nCategory = CategoryOf(*pkoTg, n);
    int m = n + 1;
    while (m <= nLast && CategoryOf(*pkoTg, m) == nCategory) ++m;
    return m > nLast ? 0 : m;
  }
  int m = n - 1 < 0 ? nLast : n - 1;
  const int nCategory = CategoryOf(*pkoTg, m);
  // One turn at most: with a single category everywhere the run has no start.
  for (int nSteps = 0; nSteps < nCount; ++nSteps) {
    const int nBefore = m == 0 ? nLast : m - 1;
    if (CategoryOf(*pkoTg, nBefore) != nCategory) return m;
    m = nBefore;
  }
  return 0;
}

void setTrackPitchBendRange(int part, int range) {
  CToneGenerator* poTg = Tg();
  if (!poTg) return;
  part = Clamp(part, 0, api::midi::TrackIndexNum - 1);
  const SPart t = PartOf(*poTg, part);
  if (t.channel >= 0) Rpn(*poTg, t.channel, 0, BendRangeOf(part, range));
}

// A user range overrides all three parts; otherwise each takes its own from the active setting,
// and with neither it is left alone. Adding nPart to RtUpper1 relies on Upper1 to Upper3 being 0
// to 2.
void setRTPartPitchBendRange() {
  CToneGenerator* poTg = Tg();
  if (!poTg) return;
  const SPXS* pkPxs = api::style::activePxs();
  const int nUser = settingSigned(app::synth::Setting_PitchBendRange);
  for (int nPart = api::midi::Upper1; nPart <= api::midi::Upper3; ++nPart) {
    const SPart t = PartOf(*poTg, nPart);
    if (t.channel < 0) continue;
    if (nUser >= 0) Rpn(*poTg, t.channel, 0, nUser);
    else if (pkPxs) Rpn(*poTg, t.channel, 0, pkPxs->trackParams[api::midi::RtUpper1 + nPart].bendRange);
  }
}

void setTempo(int bpm) {
  if (CToneGenerator* poTg = Tg()) poTg->tempo = float(bpm);
  if (audio::CFx* poFx = Fx()) poFx->setTempo(float(bpm));
}

// The argument is ignored: the value comes from the user's tuning setting, held to 50 cents either
// way.
void setTGMasterTune(int) {
  if (CToneGenerator* poTg = Tg()) poTg->masterFineTune = Clamp(settingSigned(app::synth::Setting_MasterTune), -50, 50);
}

int getTrackVolume(int part) {
  const CToneGenerator* pkoTg = Tg();
  if (!pkoTg) return 0;
  const SPart t = PartOf(*pkoTg, part);
  return t.channel >= 0 ? int(pkoTg->controllers[t.channel][7]) : 0;
}

void setSequencerTrackVolume(int channel, int value) {
  CToneGenerator* poTg = Tg();
  if (!poTg) return;
  const int nPart = poTg->findPartByChannel(channel);
  if (nPart >= 0 && nPart < tonegen::kTgParts) poTg->sequencerTrackVolume[nPart] = Data(value);
}

int getSequencerTrackVolume(int channel) {
  const CToneGenerator* pkoTg = Tg();
  if (!pkoTg || channel < 0 || channel >= tonegen::kTgParts) return 0;
  return pkoTg->controllers[channel][7];
}

void copyCCvalueMidiToVoiceBuffer(int part) {
  const CToneGenerator* pkoTg = Tg();
  if (!pkoTg) return;
  const SPart t = PartOf(*pkoTg, part);
  if (t.channel >= 0) app::synthPeers().copyPartCCsToKeyVoices(t.channel);
}

// The code packs part * 1000 + switch: 3001 puts part 3 on the main bus, 3000 takes it off and
// 3002 changes nothing. The limit of 16000 keeps the part within 0 to 15.
void sendMaster(int code) {
  CToneGenerator* poTg = Tg();
  if (!poTg || code < 0 || code >= 16000) return;
  const int k = code / 1000, v = code % 1000;
  if (v == 0) poTg->partToMainBus[k] = 0;
  else if (v == 1) poTg->partToMainBus[k] = 1;
}

int getNumActiveVoice() { return app::synthPeers().numActiveVoices(); }

// The effect slots' staging and saved settings are changed on the pump's thread, where a
// style activation sets them: the calls below hand their change over.
void setEffectGroup(const uint8_t* group, int pair) {
  audio::CFx* poFx = Fx();
  if (!poFx || !group) return;
  audio::SEffectGroup t;
  std::memcpy(t.bytes, group, sizeof t.bytes);
  // The lambda refers to locals of this call, so it must have run before runBetweenPumpCycles
  // returns; setEffectVariation needs the same to return its name.
  app::runBetweenPumpCycles([&] { audio::applyEffectGroup(*poFx, pair == 0 ? 0 : 1, t); });
}

void setEffectDefault(int pair) {
  if (CToneGenerator* poTg = Tg()) poTg->resetEffectPair(pair);
}

void fxChange(int slot, int effectNumber) {
  if (audio::CFx* poFx = Fx()) poFx->setEffectType(slot, effectNumber, 1);
}

void fxDryWet(int slot, int value) {
  if (audio::CFx* poFx = Fx()) poFx->setParam(slot, 1, 0, float(value) / 127.0f);
}

void fxchain(int pair, int level) {
  if (audio::CFx* poFx = Fx()) poFx->setChainLevel(pair, uint8_t(level));
}

const char* setEffectVariation(int slot, int index) {
  audio::CFx* poFx = Fx();
  if (!poFx) return "";
  const char* pszName = "";
  app::runBetweenPumpCycles([&] { pszName = poFx->variations().selectEffectVariation(slot, index); });
  return pszName;
}

int getEffectVariation(int slot) {
  audio::CFx* poFx = Fx();
  return poFx ? poFx->variations().getSelectedEffectVariation(slot) : -1;
}

const char* getEffectVariationName(int slot, int index) {
  audio::CFx* poFx = Fx();
  if (!poFx) return "";
  if (index == -1) return setEffectVariation(slot, -1);  // the name of the default restores it
  return poFx->variations().getEffectVariationName(slot, index);
}

int getEffectVariationListMax() {
  audio::CFx* poFx = Fx();
  return poFx ? poFx->variations().getEffectVariationCount() : 0;
}

int procTgTest(int code) { return app::synthPeers().procTgTest(code); }

}  // namespace synth
}  // namespace api

int getPartSoundNumber(int part) {
  return api::midi::getTrackSoundNum(api::midi::getTrackNumber(Clamp(part, 0, api::midi::TrackIndexNum - 1)));
}

int getTrackExpression(int part) {
  const CToneGenerator* pkoTg = Tg();
  if (!pkoTg) return 0;
  const SPart t = PartOf(*pkoTg, part);
  return t.channel >= 0 ? int(pkoTg->controllers[t.channel][11]) : 0;
}

void startSoundNameBlinkDelay() { g_nBlinkDelay.store(kBlinkTicks, std::memory_order_relaxed); }
void cancelSoundNameBlinkDelay() { g_nBlinkDelay.store(0, std::memory_order_relaxed); }
// After a successful exchange n still holds the count before the step, so n == 1 marks the one
// tick that reached 0, and that tick turns the blink on. A failed exchange reloads n, so a restart
// or cancel made meanwhile is not overwritten. At 0 the tick does nothing.
void tickSoundNameBlinkDelay() {
  int32_t n = g_nBlinkDelay.load(std::memory_order_relaxed);
  while (n != 0 && !g_nBlinkDelay.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  if (n == 1) api::lcd::soundNameBlink(true);
}
int soundNameBlinkDelay() { return g_nBlinkDelay.load(std::memory_order_relaxed); }
