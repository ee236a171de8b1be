// Scenarios of the script: calls of every area through the host's script driver, each seen or
// heard outside the program (the display, MIDI out, the sound, the stick's and the board's files,
// the amplifier's registers, the GPIO lines, the board tools' logs).
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "instrument/MidiFilePeer.h"
#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"

namespace instrument {
namespace {

constexpr const char* kStick = "/home/root/usb/";

const char* const kTuneCsv =
    "0, 0, Header, 0, 1, 480\n"
    "1, 0, Start_track\n"
    "1, 0, Tempo, 500000\n"
    "1, 0, Note_on_c, 0, 64, 100\n"
    "1, 240, Note_off_c, 0, 64, 0\n"
    "1, 480, Note_on_c, 0, 66, 90\n"
    "1, 720, Note_off_c, 0, 66, 0\n"
    "1, 960, Note_on_c, 0, 68, 80\n"
    "1, 1200, Note_off_c, 0, 68, 0\n"
    "1, 1200, End_track\n"
    "0, 0, End_of_file\n";

// One call of the module's function: its reply ("OK" and the results, or "ERR ...").
std::string call(Instrument& in, const std::string& function) { return in.lua("return pkbdShell." + function); }

bool isOk(const std::string& reply) { return reply.compare(0, 2, "OK") == 0; }

// The note-ons a key brings on MIDI out, as (channel, key).
std::multiset<std::pair<int, int>> notesOfKey(Instrument& in, int key) {
  const size_t mark = in.midiMark();
  in.key(key);
  sleepMs(150);
  in.release(key);
  sleepMs(100);
  std::multiset<std::pair<int, int>> out;
  for (const MidiMessage& m : noteOns(in.midiOutSince(mark))) out.insert({m.channel(), m.data1()});
  return out;
}

bool hasNote(const std::multiset<std::pair<int, int>>& notes, int channel, int key) { return notes.count({channel, key}) > 0; }

// The key held, the level of the main output's left side over 300 ms.
double heldLevel(Instrument& in) { return levelDb(in.audio(in.audioMark() + 2205, 300).left); }

}  // namespace

Instrument::Options scriptBoard() { return stickAndUserSongBoard("Tune.mid", kTuneCsv); }

void scriptCallsAcrossTheAreas(Instrument& in) {
  ASSERT_TRUE(midiPeersMissing().empty()) << "not installed: " << midiPeersMissing();
  ASSERT_TRUE(in.plugStick()) << "the USB mark does not show";

  // The style and the tempo: the style's number on the display and its change on MIDI out,
  // then the global tempo on the display.
  size_t mark = in.midiMark();
  EXPECT_TRUE(isOk(call(in, "executeChangeStyleData(1)")));
  EXPECT_TRUE(in.waitForField("Upper number", "002", 2000)) << in.screen().text;
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return m.bytes == std::vector<uint8_t>{0xC0, 0x01}; }, mark, 2000))
      << "no style change on MIDI out";
  EXPECT_TRUE(in.waitForField("Tempo", "84", 3000)) << "the waltz's tempo";
  EXPECT_TRUE(isOk(call(in, "globalTempoSet(150)")));
  EXPECT_TRUE(in.waitForField("Tempo", "150", 2000)) << in.screen().text;
  // The arranger's function switch starts the accompaniment and stops it.
  mark = in.midiMark();
  EXPECT_TRUE(isOk(call(in, "c_function(0)")));
  EXPECT_TRUE(waitUntil([&] { return !noteOns(in.midiOutSince(mark), kDrums).empty(); }, 3000)) << "no drums";
  EXPECT_TRUE(isOk(call(in, "c_function(1)")));
  sleepMs(600);
  mark = in.midiMark();
  sleepMs(800);
  EXPECT_TRUE(noteOns(in.midiOutSince(mark), kDrums).empty()) << "the accompaniment goes on";

  // MIDI: the split point, the transpose (one past any note range refused), a part's mute and
  // sound, the keyboard parts silenced.
  EXPECT_TRUE(hasNote(notesOfKey(in, 50), 3, 50)) << "C#3 is not on Lower below the split point";
  EXPECT_TRUE(isOk(call(in, "setSplitPoint(48)")));
  EXPECT_TRUE(hasNote(notesOfKey(in, 50), kUpper1, 50)) << "C#3 is not on Upper1 above the new split point";
  EXPECT_TRUE(isOk(call(in, "setTranspose(2)")));
  EXPECT_TRUE(hasNote(notesOfKey(in, 60), kUpper1, 62)) << "C4 does not leave as D4";
  EXPECT_EQ(call(in, "setTranspose(200)").compare(0, 3, "ERR"), 0) << "a transpose past any note range";
  EXPECT_TRUE(hasNote(notesOfKey(in, 60), kUpper1, 62)) << "the refused transpose changed the notes";
  EXPECT_TRUE(isOk(call(in, "setTranspose(0)")));
  EXPECT_TRUE(isOk(call(in, "setTrackMute(0, 1)")));
  const std::multiset<std::pair<int, int>> muted = notesOfKey(in, 60);
  EXPECT_FALSE(hasNote(muted, kUpper1, 60)) << "Upper1 plays muted";
  EXPECT_TRUE(hasNote(muted, 1, 60)) << "Upper2 is muted too";
  EXPECT_TRUE(isOk(call(in, "setTrackMute(0, 0)")));
  mark = in.midiMark();
  EXPECT_TRUE(isOk(call(in, "sendSoundChangeToMidiOut(0, 5)")));
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return m.status() == 0xC0 && m.channel() == kUpper1; }, mark, 1000))
      << "no sound change on MIDI out";
  in.key(72);
  EXPECT_GT(heldLevel(in), -40.0) << "the held key";
  EXPECT_TRUE(isOk(call(in, "rtPartAllSoundOff()")));
  sleepMs(100);
  EXPECT_LT(levelDb(in.listen(200).left), -70.0) << "the keyboard parts sound on";
  in.release(72);

  // The sound: the master volume's square law, a WAV file of the stick through the player.
  in.key(72);
  const double full = heldLevel(in);
  EXPECT_TRUE(isOk(call(in, "setMasterVolume(0.5)")));
  sleepMs(50);
  EXPECT_NEAR(heldLevel(in) - full, -12.0, 1.0) << "half the master volume";
  EXPECT_TRUE(isOk(call(in, "setMasterVolume(1.0)")));
  in.release(72);
  sleepMs(1500);
  EXPECT_EQ(call(in, "audioOpenFile(\"/home/root/usb/Sine.wav\")"), "OK\t0.0");
  EXPECT_TRUE(isOk(call(in, "togglePlayPause()")));
  const Stereo played = in.audio(in.audioMark() + 4410, 300);
  EXPECT_NEAR(cents(pitchHz(played.left), 880.0), 0.0, 5.0) << pitchHz(played.left) << " Hz on the left";
  EXPECT_NEAR(cents(pitchHz(played.right), 660.0), 0.0, 5.0) << pitchHz(played.right) << " Hz on the right";
  EXPECT_TRUE(isOk(call(in, "audioStop()")));

  // The song sequencer: a file of the stick loaded and played, saved onto the stick again, and
  // a recorded song exported (an index below the recorded songs refused).
  call(in, "prepareLoadSmf()");
  EXPECT_EQ(call(in, "loadSmf(\"/home/root/usb/Tune.mid\")"), "OK\t0.0");
  mark = in.midiMark();
  EXPECT_TRUE(isOk(call(in, "start()")));
  EXPECT_TRUE(waitUntil([&] { return noteOns(in.midiOutSince(mark), kUpper1).size() >= 3; }, 4000)) << "the song does not play";
  EXPECT_TRUE(isOk(call(in, "stop()")));
  std::vector<int> keys;
  for (const MidiMessage& m : noteOns(in.midiOutSince(mark), kUpper1)) keys.push_back(m.data1());
  EXPECT_EQ(keys, (std::vector<int>{64, 66, 68}));
  EXPECT_TRUE(isOk(call(in, "saveSmf(\"/home/root/usb/Saved.mid\")")));
  std::vector<std::vector<uint8_t>> saved, written;
  for (const FileMessage& m : readMidiFile(in.path(std::string(kStick) + "Saved.mid")))
    if ((m.bytes[0] & 0xE0) == 0x80) saved.push_back(m.bytes);
  for (const FileMessage& m : readMidiFile(in.path(std::string(kStick) + "Tune.mid"))) written.push_back(m.bytes);
  EXPECT_EQ(saved, written) << "the saved song as mido reads it";
  EXPECT_EQ(call(in, "exportInternalSongToSmf(2)"), "OK\t0.0");  // after the two demo songs
  EXPECT_EQ(fileBytes(in.path(std::string(kStick) + "TM-62/UserSong_1.mid")), fileBytes(in.path("/home/root/tmp/rec/UserSong_1")));
  EXPECT_EQ(call(in, "exportInternalSongToSmf(-2147483648)"), "OK\t-1.0");

  // The display: the dot lines, the bank letter, a digit choosing the keyboard set (the style
  // page's keys choose keyboard sets at first).
  EXPECT_TRUE(isOk(call(in, "displayTitleAsync(\"Hi there\")")));
  EXPECT_TRUE(isOk(call(in, "displayValueAsync(\"From Lua\")")));
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.field("Upper line") == "Hi there" && v.field("Lower line") == "From Lua"; }, 2000))
      << in.screen().text;
  EXPECT_TRUE(isOk(call(in, "bank(3)")));
  EXPECT_TRUE(isOk(call(in, "updateLcd()")));
  EXPECT_TRUE(in.waitForField("Bank", "D", 2000)) << in.screen().text;
  mark = in.midiMark();
  EXPECT_TRUE(isOk(call(in, "digitKeyPush(3)")));
  EXPECT_TRUE(in.waitForField("Lower number", "003", 2000)) << in.screen().text;
  // Keyboard set 3, the third of the sets' bank (33): program 2.
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return m.bytes == std::vector<uint8_t>{0xC0, 0x02}; }, mark, 1000))
      << "no keyboard-set change on MIDI out";
  EXPECT_TRUE(in.waitForMidi([](const MidiMessage& m) { return m.bytes == std::vector<uint8_t>{0xB0, 0x00, 33}; }, mark, 1000))
      << "no keyboard-set bank on MIDI out";

  // The devices: a speaker EQ preset and the amplifier's mute in its registers, a GPIO line
  // (any state but 0 is high), and the stick unmounted and mounted again, its mount point
  // still told while its file is gone.
  EXPECT_EQ(call(in, "setEq(3)"), "OK\t0.0");
  EXPECT_TRUE(waitUntil([&] { return in.i2cRegister(0x2a, 0x24) == "0x60" && in.i2cRegister(0x2a, 0x06) == "0x00"; }, 2000))
      << "Treble Boost is not in the amplifier";
  EXPECT_TRUE(isOk(call(in, "digitalAmpMute(true)")));
  EXPECT_EQ(in.i2cRegister(0x2a, 0x06), "0x03");
  EXPECT_TRUE(isOk(call(in, "digitalAmpMute(false)")));
  EXPECT_EQ(in.i2cRegister(0x2a, 0x06), "0x00");
  for (auto state : {std::pair<const char*, const char*>{"1", "1"}, {"0", "0"}, {"7", "1"}}) {
    EXPECT_TRUE(isOk(call(in, std::string("gpioSet(23, ") + state.first + ")"))) << state.first;
    EXPECT_EQ(in.lines("/sys/class/gpio/gpio23/value"), std::vector<std::string>{state.second}) << "state " << state.first;
  }
  EXPECT_EQ(in.lines("/sys/class/gpio/gpio23/direction"), std::vector<std::string>{"out"});
  EXPECT_EQ(call(in, "getMountPoint()"), "OK\t\"/home/root/usb\"");
  EXPECT_EQ(call(in, "writeReadTest()"), "OK\ttrue");
  EXPECT_FALSE(in.exists(std::string(kStick) + "diag")) << "the test file is left on the stick";
  EXPECT_EQ(call(in, "unmount()"), "OK\t0.0");
  EXPECT_EQ(in.toolCalls("umount").back(), in.path("/dev/sda1")) << "umount";
  const std::string mountPoint = in.file("/home/root/tmp/mountpoint");
  std::remove(in.path("/home/root/tmp/mountpoint").c_str());
  EXPECT_EQ(call(in, "getMountPoint()"), "OK\t\"/home/root/usb\"") << "the mount point is forgotten with its file";
  in.writeFile("/home/root/tmp/mountpoint", mountPoint);
  EXPECT_EQ(call(in, "remount()"), "OK\t0.0");
  EXPECT_EQ(in.toolCalls("mount").back(), "-t vfat -o utf8,sync " + in.path("/dev/sda1") + " " + in.path("/home/root/usb"));
}

}  // namespace instrument
