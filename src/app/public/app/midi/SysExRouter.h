#pragma once
// The SysEx router: system-exclusive messages from MIDI in, the song player and the script.
// In normal operation it recognises the GM, GS and XG system messages and the universal
// device-control messages and hands them to the tone generator or the audio engine; in the
// special boot modes it parses the factory test jig's commands for the diagnosis.
//
// Each message is recognised on its own, from its own bytes only, and only when it is long
// enough and ends with F7 where the standard message ends; nothing is kept between calls, so
// any thread may call at any time. The tone generator copies what it queues.
#include <cstddef>
#include <cstdint>

namespace app {
namespace midi {

// The maker's one-byte MIDI manufacturer ID, which the factory jig's messages carry: a
// setting of ours, 0x7D (non-commercial use) until set. Only 01 to 7D are taken; false for
// others (00 starts a three-byte ID, 7E and 7F are the universal IDs).
constexpr uint8_t kDefaultJigManufacturerId = 0x7D;
bool setJigManufacturerId(uint8_t byId);
uint8_t jigManufacturerId();

}  // namespace midi
}  // namespace app

namespace api {
namespace midi {
// Any source; the source is not used. A null message or a length of 0 does nothing.
void inSysEx(int source, const uint8_t* message, size_t length);
}  // namespace midi
}  // namespace api

// Normal operation: every whole message of the data (bytes before an F0 are skipped).
void routeSysExToToneGenerator(const uint8_t* message, size_t length);
// The special boot modes: the jig's commands of the data.
void parseSysExByte(const uint8_t* message, size_t length);
