#pragma once
// api::audio: the master volume, the level meter and the audio-in thru, called from the
// script thread and the user interface; the audio thread reads the words once per period
// (one object holds them, OutputLevels.h).
#include <atomic>
#include <cstdint>

namespace api {
namespace audio {

void setMasterVolume(float x);  // NaN is ignored
float getMasterVolume();
bool isInputLevelOk();
void resetLevelMeter();
int getMaxAmplitude(int channel);  // peak of channel 0..3, -1 for any other
void setAudioInThru(bool on);
bool isAudioInThruEnabled();

}  // namespace audio
}  // namespace api

namespace audio {

struct StereoBlock;

// The words the period pipeline reads (Q15 gain, initially 32767) and the meter it writes.
int32_t masterGain();
void updateLevelMeter(StereoBlock block);
// Back to the initial values (tests).
void resetAudioApi();

}  // namespace audio
