#pragma once
// The arranger's UI messages (kinds 8 bar head, 9 beat, 10 arranger status, 14 end of
// playback), posted on the engine pump's thread.
#include <cstdint>

#include "Varix/Interfaces/TMI/UiMessageKind.h"

namespace ArrangerUi {
constexpr ui_core::MessageKind kindBar = ui_core::Message_BarHead;
constexpr ui_core::MessageKind kindBeat = ui_core::Message_Beat;
constexpr ui_core::MessageKind kindStatus = ui_core::Message_ArrangerStatus;
constexpr ui_core::MessageKind kindEndOfPlayback = ui_core::Message_PlaybackEnded;
void Post(uint32_t uKind, uint32_t uParam, uint32_t uValue);
}  // namespace ArrangerUi
