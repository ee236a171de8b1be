#pragma once
// api::synth: the performance layer's access to the tone generator and the effects processor.
// Parts are panel parts (api::midi::TrackIndex, limited to 0-11); a part's tone-generator part
// is api::midi::getTrackNumber(part) and its channel that part's receive channel. Messages go
// straight into the tone generator's input ring on that channel; the tone generator's shared
// fields are written through their relaxed atomics. Values taken from preset records and user
// settings are limited before they become data bytes or fields: data and levels 0-127, the
// master tune -50..+50 cents.
//
// Runs on the UI and script threads and, from api::style::updateStyleData, on the engine
// pump's thread: nothing here allocates, blocks or prints. Without a tone generator (or an
// effects processor) the calls that need it do nothing and the queries answer 0.
#include <cstdint>
#include <string>

struct STrackParams;

namespace api {
namespace synth {

// Sets a part up from a track parameter record; programs are sent when applyProgram is not 0.
void setTrackInfo(const STrackParams& record, int part, int applyProgram);
void setSoundToTrack(int part, int soundNumber, int takeEffects);
// The hub's sound bookkeeping after a program change on tone-generator part `part`.
void setTrackSoundNumFromProgramChange(int part, int msb, int lsb, int program);

// Sound numbers: one less than the number of sounds (-1 when there are none).
int getSoundMaxNum();
// The sound's name (up to 12 characters), "" for a number that names no sound.
std::string getSoundName(int n);
// The number the category buttons jump to from n, up (not 0) or down.
int getCategoryJumpSound(int n, int up);

void setTrackPitchBendRange(int part, int range);
void setRTPartPitchBendRange();
void setTempo(int bpm);
void setTGMasterTune(int ignored);
int getTrackVolume(int part);
void setSequencerTrackVolume(int channel, int value);
int getSequencerTrackVolume(int channel);
void copyCCvalueMidiToVoiceBuffer(int part);
// part * 1000 + 0 takes tone-generator part 0-15 off the dry main bus, + 1 puts it back.
void sendMaster(int code);
int getNumActiveVoice();

// An effect group (38 bytes) to effect slots 0-1 (pair 0) or 2-3 (pair not 0).
void setEffectGroup(const uint8_t* group, int pair);
void setEffectDefault(int pair);
void fxChange(int slot, int effectNumber);
void fxDryWet(int slot, int value);
void fxchain(int pair, int level);
const char* setEffectVariation(int slot, int index);
int getEffectVariation(int slot);
// The name of a slot's variation; -1 is the slot's default set-up, which it puts back in force.
const char* getEffectVariationName(int slot, int index);
int getEffectVariationListMax();
int procTgTest(int code);

}  // namespace synth
}  // namespace api

int getPartSoundNumber(int part);
int getTrackExpression(int part);

// The sound-name blink delay, counted in UI ticks (50 ms).
void startSoundNameBlinkDelay();
void cancelSoundNameBlinkDelay();
void tickSoundNameBlinkDelay();
int soundNameBlinkDelay();  // ticks left, 0 when idle
