#pragma once
// GPIO lines through the sysfs files, the digital amplifier's mute, and the phones-jack watch
// that mutes the loudspeaker amplifier while headphones are plugged in or the speaker is off.
// Everything runs as shell commands through runShellCommand, with the board root's paths.
#include <mutex>

namespace api {
namespace gpio {

// Every int is a State (a script passes any number): set takes any value but 0 as high.
enum State : int { gpioUnknown = -1, Lo = 0, Hi = 1 };

// The line becomes an output and takes "1" (any non-zero value) or "0".
void set(int gpio, State value);
// The line becomes an input, then its value file is read: 1 for "1", 0 for anything else
// (an empty read too), -1 when the value file cannot be opened.
int get(int gpio);
// I2C bus 1, amplifier 0x2a, register 0x06: 0x03 muted, 0x00 playing. Takes the amplifier
// lock, so it waits while a speaker EQ preset is being written.
void digitalAmpMute(bool mute);

}  // namespace gpio
}  // namespace api

// The amplifier lock: every writer of the amplifier's mute holds it (the phones watch and the
// jig through digitalAmpMute, the speaker EQ for a whole preset), so the last mute decision is
// taken with the jack's latest state.
std::unique_lock<std::mutex> lockDigitalAmp();
// The mute command with the lock already held; 1 when i2cset succeeded.
int digitalAmpMuteLocked(bool mute);

// Exports GPIO 23 (headphone detect) and 115 at start-up; results ignored.
void exportGpios();
// 1 while headphones are plugged in (as the watch last saw them).
int isPhonesPlugged();
// The watch applies the mute again on its next pass, changed jack or not.
void requestPhonesRefresh();
// One pass of the watch: read the jack, apply the mute when it changed or a refresh was asked
// (never in a special boot mode), run the MIDI-clock check.
void phonesWatchPass();
// The watch thread's body: a pass every 500 ms, for the life of the process.
void phonesMonitorThread();
// Back to the start state (unplugged, no refresh asked); for tests.
void resetPhonesWatch();
