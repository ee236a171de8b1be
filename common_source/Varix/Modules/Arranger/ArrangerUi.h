#pragma once
// The arranger's UI messages (kinds 8 bar head, 9 beat, 10 arranger status, 14 end of
// playback), posted on the engine pump's thread.
#include <cstdint>

namespace ArrangerUi {
enum EKind : uint32_t { kindBar = 8, kindBeat = 9, kindStatus = 10, kindEndOfPlayback = 14 };
void Post(uint32_t uKind, uint32_t uParam, uint32_t uValue);
}  // namespace ArrangerUi
