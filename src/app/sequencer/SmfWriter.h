#pragma once
// The Standard MIDI File writer's parts: the track built from song events, and the file
// written by the atomic writer (Utility/FileUtil.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/sequencer/SongEvent.h"

namespace app {
namespace sequencer {

// Events [0, count) (up to the end event) as the bytes of one track: a time signature at each
// change of measure mark code, tempos, channel messages with full status bytes (note
// velocities without the erase mark), the end of track. SysEx and blanks are left out.
void buildSmfTrack(const SSongEvent* pkt, int nCount, std::vector<uint8_t>& rv);
// Header, one track chunk and its bytes into the path; 0 or a negative errno value.
int writeSmfFile(const char* pszPath, const std::vector<uint8_t>& rkvTrack);

}  // namespace sequencer
}  // namespace app
