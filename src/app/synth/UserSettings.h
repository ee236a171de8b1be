#pragma once
// The user settings the synth, scale and style code read (settingDataValues, through the
// performance seam), as the unsigned and signed bytes they are stored as.
#include <cstdint>

#include "app/state/PerformanceCalls.h"

namespace app {
namespace synth {

enum ESetting : int {
  Setting_PitchBendRange = 5,  // signed: negative = each part's own
  Setting_PedalFunction = 6,   // 3 = quarter-tone pedal
  Setting_MasterTune = 8,      // signed cents
  Setting_UpperScaleType = 11, // 255 = the single-touch setting's scale
  Setting_StyleScaleType = 12,
  Setting_UserDetune = 32,     // 32-43, signed cents
  Setting_ScaleKey = 44,
};

inline int settingByte(int nIndex) { return uint8_t(performanceUiCalls().userSetting(nIndex)); }
inline int settingSigned(int nIndex) { return int8_t(performanceUiCalls().userSetting(nIndex)); }

}  // namespace synth
}  // namespace app
