// Scenarios of the set lists: a recall that brings the set-up back and a store that writes what
// the recall read, an unreadable set list replaced, and the backup and restore on the stick.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "instrument/MidiFilePeer.h"
#include "instrument/ScenarioKit.h"
#include "instrument/Scenarios.h"

namespace instrument {
namespace {

constexpr const char* kSetLists = "/home/root/tmp/SetList/";
constexpr const char* kBackup = "/home/root/usb/TM-62/SetList/";

// Set list A-2: the waltz at 133 BPM, sounds of its own on Upper1, Upper2 and Lower, the upper
// parts an octave up with octaves of their own (Upper1 +2, Upper2 -2, Upper3 +1), Lower an
// octave down with the split on, Room 1 and Chorus 1 as the effect variations, Mid Boost.
const SetListValues kSetListA2 = {{"01_Style Number", 1},       {"49_Tempo", 133},
                           {"03_Lower Part Number", 3},  {"04_Upper1 Part Number", 5},
                           {"05_Upper2 Part Number", 7}, {"34_Upper Parts Octave", 1},
                           {"35_Lower Part Octave", -1}, {"36_Upper1 Part Octave", 2},
                           {"37_Upper2 Part Octave", -2}, {"38_Upper3 Part Octave", 1},
                           {"39_Effect1 Variation", 3},  {"44_Effect2 Variation", 10},
                           {"51_Split", 1},              {"54_Speaker EQ", 5}};

// Bank select and program change on the channel.
bool hasSoundChange(const std::vector<MidiMessage>& midi, int channel) {
  return !select(midi, [&](const MidiMessage& m) { return m.channel() == channel && m.status() == 0xC0; }).empty();
}

// One entry of a folder as cp -a keeps it: its kind, permission bits, modification time and
// bytes.
struct Entry {
  bool folder = false;
  mode_t mode = 0;
  timespec mtime{};
  std::vector<uint8_t> bytes;
};

void listEntries(const std::string& folder, const std::string& under, std::map<std::string, Entry>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) continue;
    Entry& e = out[under + name];
    e.folder = S_ISDIR(st.st_mode);
    e.mode = st.st_mode & 07777;
    e.mtime = st.st_mtim;
    if (e.folder) listEntries(path, under + name + "/", out);
    else e.bytes = fileBytes(path);
  }
  closedir(dir);
}

std::map<std::string, Entry> entries(const std::string& folder) {
  std::map<std::string, Entry> out;
  listEntries(folder, "", out);
  return out;
}

// Every entry of the copy as in the original: kind, bits, time to the nanosecond, bytes.
void expectCopied(const std::map<std::string, Entry>& original, const std::map<std::string, Entry>& copy, const char* what) {
  SCOPED_TRACE(what);
  for (const auto& o : original) {
    auto c = copy.find(o.first);
    if (c == copy.end()) {
      ADD_FAILURE() << o.first << " is not copied";
      continue;
    }
    EXPECT_EQ(c->second.folder, o.second.folder) << o.first;
    EXPECT_EQ(c->second.mode, o.second.mode) << o.first << ": the permission bits";
    EXPECT_EQ(c->second.mtime.tv_sec, o.second.mtime.tv_sec) << o.first << ": the modification time";
    EXPECT_EQ(c->second.mtime.tv_nsec, o.second.mtime.tv_nsec) << o.first << ": the modification time's nanoseconds";
    EXPECT_TRUE(c->second.bytes == o.second.bytes) << o.first << ": the bytes";
  }
}

bool setTimes(const std::string& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A media-page function run to its end: MEDIA, the dial to "Yes", MEDIA; the outcome's text.
bool runMediaFunction(Instrument& in, const char* title) {
  if (!in.waitForScreen([&](const ScreenView& v) { return lineShows(v, "Upper line", title); }, 2000)) return false;
  in.tap("MEDIA");
  if (!in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "Cancel"); }, 2000)) return false;
  in.dial(1);
  if (!in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "Yes"); }, 2000)) return false;
  in.tap("MEDIA");
  if (!in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "Completed"); }, 5000)) return false;
  in.tap("MEDIA");  // back to the function's first screen
  return in.waitForScreen([](const ScreenView& v) { return lineShows(v, "Lower line", "MEDIA"); }, 2000);
}

}  // namespace

Instrument::Options setListBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    const std::string presets = board + "/home/root/tmp/Preset_SetList/", setLists = board + kSetLists;
    const std::vector<uint8_t> preset = fileBytes(presets + "SetListData_02.json");
    const std::string text(preset.begin(), preset.end());
    ASSERT_EQ(setListValues(text).size(), 55u) << "the preset set list";
    EXPECT_TRUE(writeBytes(setLists + "SetListData_02.json", [&] {
      const std::string s = withValues(text, kSetListA2);
      return std::vector<uint8_t>(s.begin(), s.end());
    }()));
    const std::string broken = "{ \"SetList Data\": [ 1, 2";
    EXPECT_TRUE(writeBytes(setLists + "SetListData_04.json", std::vector<uint8_t>(broken.begin(), broken.end())));
  };
  return options;
}

void setListRecallAndStore(Instrument& in) {
  const size_t midi = in.midiMark();
  in.tap("SET LIST 2");
  EXPECT_TRUE(in.waitForLit("SET LIST 2", true)) << "the set list's LED";
  // The style, its tempo and the upper parts' octave on the display.
  ASSERT_TRUE(in.waitForScreen(
      [](const ScreenView& v) {
        return v.field("Upper number") == "002" && v.field("Tempo") == "133" && v.field("Measure") == "+1/C";
      },
      5000))
      << in.screen().text;
  // The speaker EQ in the amplifier.
  EXPECT_TRUE(waitUntil([&] { return in.i2cRegister(0x2a, 0x21) == "0x60"; }, 3000)) << "Mid Boost is not applied";
  // The parts' sounds: SHIFT and a part switch show its sound; each changed on MIDI out too.
  for (auto part : {std::tuple<const char*, int, int>{"UPPER 1", 0, 5}, {"UPPER 2", 1, 7}, {"LOWER", 3, 3}}) {
    SCOPED_TRACE(std::get<0>(part));
    const std::string name = soundName(in, std::get<2>(part));
    ASSERT_NE(name, soundName(in, 0)) << "the style's own sound has the same name";
    in.press("SHIFT");
    in.tap(std::get<0>(part));
    in.letGo("SHIFT");
    EXPECT_TRUE(in.waitForField("Lower line", name, 2000)) << name << ":\n" << in.screen().text;
    EXPECT_TRUE(hasSoundChange(in.midiOutSince(midi), std::get<1>(part))) << "no sound change on MIDI out";
  }
  // The octaves: C4 on Upper1 three octaves up (+1 +2), on Upper2 one down (+1 -2), on Upper3
  // two up; C3 below the split on Lower one down.
  size_t mark = in.midiMark();
  in.key(60);
  in.key(48);
  EXPECT_TRUE(waitUntil([&] { return noteOns(in.midiOutSince(mark)).size() >= 4; }, 2000));
  in.release(60);
  in.release(48);
  std::multiset<std::pair<int, int>> keys;
  for (const MidiMessage& m : noteOns(in.midiOutSince(mark))) keys.insert({m.channel(), m.data1()});
  EXPECT_EQ(keys, (std::multiset<std::pair<int, int>>{{0, 96}, {1, 48}, {2, 84}, {3, 36}}));
  // The effect variations on the function effect pages.
  in.press("SHIFT");
  in.tap("SETTING");
  in.letGo("SHIFT");
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.field("Lower line") == "Room 1" && v.field("Lower number") == "004"; }, 2000))
      << in.screen().text;
  in.tap("CATEGORY >");
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) { return v.field("Lower line") == "Chorus 1" && v.field("Lower number") == "011"; }, 2000))
      << in.screen().text;
  in.tap("SHIFT");
  ASSERT_TRUE(in.waitForField("Upper number", "002", 2000)) << in.screen().text;

  // BANK held and SET LIST 3: the store writes every value the recall read.
  in.press("BANK");
  sleepMs(50);
  in.tap("SET LIST 3");
  in.letGo("BANK");
  EXPECT_TRUE(in.waitForScreen([](const ScreenView& v) { return v.led("SET LIST 3").stored; }, 2000)) << "no stored mark";
  const SetListValues read = setListValues(in.file(std::string(kSetLists) + "SetListData_02.json"));
  ASSERT_TRUE(waitUntil([&] { return setListValues(in.file(std::string(kSetLists) + "SetListData_03.json")).size() == 55; }, 2000));
  EXPECT_EQ(setListValues(in.file(std::string(kSetLists) + "SetListData_03.json")), read);

  // A set list that is no JSON: replaced by the current set-up, and one line says so.
  in.tap("SET LIST 4");
  EXPECT_TRUE(waitUntil([&] { return setListValues(in.file(std::string(kSetLists) + "SetListData_04.json")) == read; }, 3000))
      << in.file(std::string(kSetLists) + "SetListData_04.json");
  EXPECT_TRUE(in.waitForScreen([](const ScreenView& v) { return v.led("SET LIST 4").level > 0; }, 2000));
  sleepMs(500);
  const std::string output = in.output();
  size_t lines = 0;
  for (size_t at = output.find("[SetList]"); at != std::string::npos; at = output.find("[SetList]", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << output;
  EXPECT_NE(output.find("[SetList] SetListData_04.json is no set list: stored anew from the current set-up\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(in.field("Tempo"), "133") << in.screen().text;
}

Instrument::Options setListFilesBoard() {
  Instrument::Options options;
  options.prepare = [](const std::string& board) {
    const std::string presets = board + "/home/root/tmp/Preset_SetList/", setLists = board + kSetLists;
    // The made board's factory set lists give way to the case's own three.
    for (int n = 1; n <= 40; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "SetListData_%02d.json", n);
      std::remove((setLists + name).c_str());
    }
    for (const char* name : {"SetListData_01.json", "SetListData_02.json", "SetListData_03.json"})
      EXPECT_TRUE(writeBytes(setLists + name, fileBytes(presets + name)));
    // More than set lists: a file far larger than one, and a folder with a file in it.
    std::vector<uint8_t> large(200 * 1024);
    for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 7 + i / 251);
    EXPECT_TRUE(writeBytes(setLists + "Notes.bin", large));
    ASSERT_EQ(mkdir((setLists + "Old").c_str(), 0750), 0);
    EXPECT_TRUE(writeBytes(setLists + "Old/SetListData_09.json", fileBytes(presets + "SetListData_09.json")));
    chmod((setLists + "Notes.bin").c_str(), 0640);
    chmod((setLists + "Old/SetListData_09.json").c_str(), 0600);
    // Times of their own to the nanosecond, the folder's after its file's.
    long k = 0;
    for (const char* name : {"SetListData_01.json", "SetListData_02.json", "SetListData_03.json", "Notes.bin",
                             "Old/SetListData_09.json", "Old"}) {
      EXPECT_TRUE(setTimes(setLists + name, 1614834367 + 3600 * k, 123456789 + k));
      ++k;
    }
  };
  return options;
}

void setListBackupAndRestore(Instrument& in) {
  const std::map<std::string, Entry> original = entries(in.path(kSetLists));
  ASSERT_EQ(original.size(), 6u);
  ASSERT_TRUE(in.plugStick()) << "the USB mark does not show";
  in.tap("MEDIA");
  ASSERT_TRUE(runMediaFunction(in, "ListBackUp")) << in.screen().text;
  expectCopied(original, entries(in.path(kBackup)), "the backup");

  // The instrument's set lists changed, one gone, one of its own added: the restore brings the
  // backup back and keeps what only the instrument has.
  std::remove(in.path(std::string(kSetLists) + "SetListData_02.json").c_str());
  in.writeFile(std::string(kSetLists) + "SetListData_01.json", "changed");
  in.writeFile(std::string(kSetLists) + "Local.json", "{}");
  in.tap("CATEGORY >");
  ASSERT_TRUE(runMediaFunction(in, "LstRest")) << in.screen().text;
  expectCopied(original, entries(in.path(kSetLists)), "the restore");
  EXPECT_EQ(in.file(std::string(kSetLists) + "Local.json"), "{}") << "the restore removes what only the instrument had";
  // Back on the style page no set list is selected.
  in.tap("SHIFT");
  ASSERT_TRUE(in.waitForField("Upper number", "001", 2000)) << in.screen().text;
  EXPECT_TRUE(in.waitForScreen(
      [](const ScreenView& v) {
        for (const char* led : {"SET LIST 1", "SET LIST 2", "SET LIST 3", "SET LIST 4"})
          if (v.led(led).lit()) return false;
        return true;
      },
      2000))
      << in.screen().text;
}

}  // namespace instrument
