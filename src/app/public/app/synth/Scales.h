#pragma once
// The scales of the tone generator's parts: the upper parts follow the single-touch setting or
// the user's upper scale setting, the lower and style parts the user's style scale setting,
// and the quarter-tone switch puts the upper parts on the quarter-tone scale, whose twelve
// offsets the player edits note by note. Keys are limited to 0-11, degrees to 0-11 and cents
// to a signed byte. Runs on the UI, script and settings paths and on the engine pump's thread;
// every write is a single relaxed store of a tone-generator field.
#include <cstdint>

// A scale as stored (14 bytes): type, key 0-11, twelve cent offsets for the user scale.
struct SScale {
  int8_t type;
  int8_t key;
  int8_t offsets[12];
};
static_assert(sizeof(SScale) == 14, "SScale is 14 bytes");

namespace api {
namespace synth {
void setScaleInfo(const SScale& scale);
void setScaleInfoBySettingParameterChange();
void setScaleInfoToStyleLower();
void upDateTGuserScale(const int8_t* offsets);  // twelve signed cents
int resetScaleInfoToSmfTrack(int value);
}  // namespace synth

namespace quarterTone {
void setOn();
void setOff();
int getStatus();
void setScale(int degree, int cents);
void resetScale();
void setTGTrackScaleTypeBufferToQuarterTone();
void setResetFlag(int value);
int getResetFlag();
}  // namespace quarterTone
}  // namespace api

int getQuarterToneScaleValue(int degree);

namespace app {
namespace synth {
// Quarter-tone status, saved type and reset flag back to their start values (tests).
void resetQuarterTone();
}  // namespace synth
}  // namespace app
