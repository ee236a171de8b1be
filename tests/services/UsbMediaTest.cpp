// USB media on the host board: the stick is the folder home/root/usb, plugged and pulled by the
// kit's helpers, and the mount tools are the kit's stand-ins, which log every call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/BoardRoot.h"
#include "app/ServiceTables.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "services/DeviceTestKit.h"
#include "services/ShellCommand.h"
#include "services/UsbMedia.h"

namespace {
namespace usb = api::usbMedia;

// The two callbacks are lambdas that capture nothing, so their counters live at file scope; the
// Bench constructor zeroes them, so no count carries over from one test to the next.
int g_stops = 0, g_starts = 0;

// A made board with the stick plugged in or not; the power bracket counted.
class Bench {
 public:
  // The board is a member, so it is made before this body runs and resetUsbMedia() already works
  // on it. The checks are EXPECT because a constructor cannot hold gtest's fatal ASSERT.
  Bench() {
    app::resetUsbMedia();
    g_stops = g_starts = 0;
    // Start from the peers now installed and replace just the usbMedia pair; the other services
    // keep theirs.
    services::ServicePeers tPeers = services::servicePeers();
    tPeers.usbMedia = {[] { ++g_stops; }, [] { ++g_starts; }};
    services::installServicePeers(tPeers);
    EXPECT_TRUE(m_oBoard.made());
    EXPECT_TRUE(app::enterPresetFolder());
  }
  // The body runs before m_oBoard is destroyed, so the reset still has its board. The program's
  // own peers go back in, so later tests do not call the counting lambdas.
  ~Bench() {
    app::resetUsbMedia();
    services::installServicePeers(app::programServicePeers());
  }
  // With no device given, the command gets no argument and the helper names its own, which the
  // tests expect to be /dev/sda1. A given device is quoted, so "$(reboot)" reaches the helper as
  // one plain word. A failed ASSERT leaves just this function, not the test that called it.
  void plug(const std::string& device = "") {
    ASSERT_TRUE(runShellCommand(("usb-plug " + (device.empty() ? std::string() : shellQuote(device))).c_str()));
  }
  void unplug() { ASSERT_TRUE(runShellCommand("usb-unplug")); }
  // Twenty polls: the one that looks; true when it saw a change.
  bool poll() {
    bool changed = false;
    // The call stands left of the || so that it runs all 20 times. The other way round, the first
    // change would end the calling and leave the count out of step with the watch's cycle of
    // twenty.
    for (int i = 0; i < 20; ++i) changed = usb::pollUsbMediaConnection() || changed;
    return changed;
  }
  std::vector<std::string> calls(const std::string& tool) { return m_oBoard.calls("/host/bin/" + tool + ".log"); }
  test::MadeBoard m_oBoard;
};

std::string root() { return app::boardRoot(); }

// take() hands over what came since the last take, so a second call in the same test sees new
// messages only. Other UI messages are dropped here.
std::vector<std::string> usbMessages(test::UiMessages& ui) {
  std::vector<std::string> v;
  for (const std::string& s : ui.take())
    if (s.find("onUsbMediaState") != std::string::npos) v.push_back(s);
  return v;
}

TEST(UsbMediaTest, TheWatchLooksEveryTwentiethCallAndReportsEachChangeOnce) {
  Bench bench;
  test::UiMessages ui;
  bench.m_oBoard.write("/home/root/usb/TM-62/Song A.mid", "MThd");
  bench.plug();
  // Calls 1 to 19 do not look, though the stick is in; the 20th does. The count starts at the
  // reset in Bench.
  for (int i = 1; i < 20; ++i) EXPECT_FALSE(usb::pollUsbMediaConnection()) << i;
  EXPECT_TRUE(usb::pollUsbMediaConnection());
  EXPECT_EQ(usb::UsbMediaReady, usb::getUsbMediaState());
  EXPECT_FALSE(bench.poll());
  EXPECT_FALSE(bench.poll());
  // Sixty calls have been made by now, three of which looked, and there is one message.
  EXPECT_EQ(std::vector<std::string>{"onUsbMediaState(1)"}, usbMessages(ui));
  usb::UsbMediaFile file;
  ASSERT_TRUE(usb::fileAt(0, file));
  EXPECT_EQ("Song A", file.name);
  EXPECT_EQ("/home/root/usb/TM-62/Song A.mid", file.path);
  EXPECT_EQ(usb::FileTypeSmf, file.type);
  ASSERT_TRUE(usb::setCurrentSong(0));
  EXPECT_STREQ("Song A", reinterpret_cast<const char*>(usb::getCurrentSongName()));

  EXPECT_STREQ("/home/root/usb", usb::getMountPoint());
  EXPECT_STREQ("/dev/sda1", usb::getUsbDev());
  // Once the files are gone, and before the watch has seen it, the texts last read.
  bench.unplug();
  EXPECT_STREQ("/home/root/usb", usb::getMountPoint());
  EXPECT_STREQ("/dev/sda1", usb::getUsbDev());
  EXPECT_TRUE(bench.poll());
  EXPECT_EQ(usb::UsbMediaNone, usb::getUsbMediaState());
  EXPECT_EQ(0, usb::getFileListSize());
  EXPECT_EQ(-1, usb::getCurrentSongIndex());
  EXPECT_EQ(usb::FileTypeNone, usb::getCurrentSongType());
  // Opening with no current song is no error and gives 0; a song whose path is refused gives -2,
  // as the path test below shows.
  EXPECT_EQ(0, usb::openCurrentSong());
  EXPECT_FALSE(bench.poll());
  // The remembered text is given up once the watch has seen the pull, so callers must expect null
  // here.
  EXPECT_EQ(nullptr, usb::getMountPoint());
  EXPECT_EQ(std::vector<std::string>{"onUsbMediaState(0)"}, usbMessages(ui));
}

TEST(UsbMediaTest, TheFileListTakesLinesOfThreeFieldsWithAKnownTypeWord) {
  Bench bench;
  // There is no plug: files written by hand are enough for the watch to see a stick, and they let
  // the test choose the list's lines.
  bench.m_oBoard.write("/home/root/tmp/mountpoint", "/home/root/usb\n");
  bench.m_oBoard.write("/home/root/tmp/supportedFiles.csv",
                       "smf:a:/s/a.mid\n"
                       "midi:b:/s/b.midi\n"
                       "mid:c: /s/c.mid \n"
                       "wav:d:/s/d.wav\n"
                       "aif:e:/s/e.aif\n"
                       "aiff:f:/s/f.aiff\n"
                       "mp3:g:/s/g.mp3\n"
                       "MP3:h:/s/h.mp3\n"
                       "mp3:i:/s/i:j.mp3\n"
                       "ogg:k:/s/k.ogg\n"
                       "mp3:l\n"
                       "\n");
  ASSERT_TRUE(bench.poll());
  const std::vector<usb::UsbMediaFile> list = usb::fileList();
  // Seven of the twelve lines get through. "MP3" fails because the type word is case-sensitive,
  // "/s/i:j.mp3" because its colon makes a fourth field, "ogg" is unknown, and the last two lines
  // have too few fields. The blanks around c's path are kept.
  const struct {
    const char* name;
    const char* path;
    int type;
  } expected[] = {
      {"a", "/s/a.mid", usb::FileTypeSmf},  {"b", "/s/b.midi", usb::FileTypeSmf}, {"c", " /s/c.mid ", usb::FileTypeSmf},
      {"d", "/s/d.wav", usb::FileTypeWav},  {"e", "/s/e.aif", usb::FileTypeAiff}, {"f", "/s/f.aiff", usb::FileTypeAiff},
      {"g", "/s/g.mp3", usb::FileTypeMp3},
  };
  // Fatal on purpose: the loop below indexes expected by the list's length, and a longer list
  // would read past the array.
  ASSERT_EQ(std::size(expected), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(expected[i].name, list[i].name) << i;
    EXPECT_EQ(expected[i].path, list[i].path) << i;
    EXPECT_EQ(expected[i].type, list[i].type) << i;
  }
  // Seven entries make 0 to 6 valid, so -1 and 7 are refused; 3 is "d", the wav.
  for (int index : {-1, int(list.size())}) EXPECT_FALSE(usb::setCurrentSong(index)) << index;
  EXPECT_TRUE(usb::setCurrentSong(3));
  EXPECT_EQ(usb::FileTypeWav, usb::getCurrentSongType());
}

// The order matters: the tools' logs only grow, so the refused cases come first and are checked
// for empty logs before the accepted commands write to them.
TEST(UsbMediaTest, MountCommandsRunOnlyOnAStickDeviceAndAMountPointFolder) {
  Bench bench;
  // No stick: refused, nothing runs, the watch keeps running.
  EXPECT_EQ(-22, usb::unmount());
  EXPECT_EQ(-22, usb::remount());
  EXPECT_EQ(-22, usb::format());
  bench.m_oBoard.write("/home/root/tmp/x", "stays");
  // These two exist on the board, so a missing file cannot be the reason they are refused.
  bench.m_oBoard.write("/dev/mmcblk0p1", "");
  bench.m_oBoard.write("/dev/root", "");
  const char* const devices[] = {"/dev/sdz1; rm -rf x", "$(reboot)", "/dev/mmcblk0p1", "/dev/root", "/dev/../dev/sda1",
                                 "dev/sda1", "/dev/sdb1", "/dev/", "/home/root/usb", "/dev/sda1 /dev/sda2"};
  for (const char* device : devices) {
    SCOPED_TRACE(device);
    // Each round ends with a pull that no poll sees. Without the reset the watch would still hold
    // Ready, and the next plug would be no change to report.
    app::resetUsbMedia();
    bench.plug(device);
    ASSERT_TRUE(bench.poll());
    EXPECT_EQ(-22, usb::unmount());
    EXPECT_EQ(-22, usb::format());
    EXPECT_EQ(-22, usb::remount());
    EXPECT_EQ(usb::UsbMediaReady, usb::getUsbMediaState());
    EXPECT_FALSE(bench.poll());  // not suspended
    bench.unplug();
  }
  // No device file at all.
  app::resetUsbMedia();
  bench.plug();
  ASSERT_TRUE(bench.poll());
  // The state is still Ready, but that alone does not let unmount through: the device text has to
  // be there too.
  std::remove(bench.m_oBoard.path("/home/root/tmp/usbdev").c_str());
  EXPECT_EQ(-22, usb::unmount());
  for (const char* tool : {"umount", "mount", "mkfs.vfat"}) EXPECT_TRUE(bench.calls(tool).empty()) << tool;
  EXPECT_EQ("stays", bench.m_oBoard.read("/home/root/tmp/x"));

  // The stick's own device: unmount, the watch silent, remount, the watch back.
  bench.plug();
  // No poll is needed after the plug: the state is Ready from before, and the helper has just put
  // the device text back.
  EXPECT_EQ(0, usb::unmount());
  EXPECT_EQ(usb::UsbMediaUnmounted, usb::getUsbMediaState());
  EXPECT_EQ(-5, usb::mediaPreCheck());
  EXPECT_FALSE(bench.poll());
  EXPECT_STREQ("/dev/sda1", usb::getUsbDev());
  EXPECT_EQ(0, usb::remount());
  // remount() lets the watch run again but does not set Ready itself; the next look does that and
  // reports the change.
  EXPECT_EQ(usb::UsbMediaUnmounted, usb::getUsbMediaState());
  EXPECT_TRUE(bench.poll());
  EXPECT_EQ(usb::UsbMediaReady, usb::getUsbMediaState());
  // One entry, although unmount() was called many times: the refused calls never reached the tool.
  // The tools get the host path with the board's root in front, while getUsbDev() gives the bare
  // board path.
  EXPECT_EQ(std::vector<std::string>{root() + "/dev/sda1"}, bench.calls("umount"));
  EXPECT_EQ(std::vector<std::string>{"-t vfat -o utf8,sync " + root() + "/dev/sda1 " + root() + "/home/root/usb"}, bench.calls("mount"));

  // Format: umount and mkfs on the device; a failing mkfs leaves the stick unmounted and the
  // watch suspended.
  app::resetUsbMedia();
  ASSERT_TRUE(bench.poll());
  EXPECT_EQ(0, usb::format());
  EXPECT_EQ(std::vector<std::string>{"-v -c -F 32 " + root() + "/dev/sda1"}, bench.calls("mkfs.vfat"));
  EXPECT_EQ(0, usb::remount());
  app::resetUsbMedia();
  ASSERT_TRUE(bench.poll());
  chmod(bench.m_oBoard.path("/host/bin/mkfs.vfat").c_str(), 0644);  // mkfs fails
  EXPECT_EQ(-5, usb::format());
  EXPECT_EQ(usb::UsbMediaUnmounted, usb::getUsbMediaState());
  EXPECT_EQ(-5, usb::checkMediaFormat());
  EXPECT_FALSE(bench.poll());
}

// Recorded songs in the song sequencer's list: name and board path.
void listUserSongs(Bench& bench, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    // The file name is the list's length so far, which grows with each entry, so equal or empty
    // names still get files of their own. For "One" and "Two" these are 0.mid and, after a first
    // line of 29 characters, 29.mid.
    const std::string path = "/home/root/tmp/rec/" + std::to_string(list.size()) + ".mid";
    bench.m_oBoard.write(path, "MThd " + name);
    list += name + ":" + path + "\n";
  }
  bench.m_oBoard.write("/home/root/tmp/recordedFiles.csv", list);
  api::sequencer::getSeqFileList();
}

TEST(UsbMediaTest, ExportCopiesRecordedSongsUnderNamesTheStickTakes) {
  Bench bench;
  // Shell characters are fine as long as a FAT name may hold them, so "$(reboot)" is copied under
  // just that name. Refused are quotes, question marks and control characters, and names that
  // would act as a path.
  const struct {
    const char* name;
    int result;
  } cases[] = {
      {"My Song", 0},     {"it's", 0},     {"$(reboot)", 0}, {"; rm -rf x", 0}, {"say \"hi\"", -22},
      {"../x", -22},      {"a/b", -22},    {".", -22},       {"..", -22},       {"", -2},
      {"tab\there", -22}, {"what?", -22},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.name);
  listUserSongs(bench, names);
  const int demo = getDemoSongCount();  // the combined list starts with the demo songs
  EXPECT_EQ(-22, usb::exportInternalSongToSmf(demo));  // no stick
  bench.plug();
  ASSERT_TRUE(bench.poll());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (*cases[i].name == '\0') continue;
    EXPECT_EQ(cases[i].result, usb::exportInternalSongToSmf(demo + int(i)));
    const std::string copy = bench.m_oBoard.read("/home/root/usb/TM-62/" + std::string(cases[i].name) + ".mid");
    if (cases[i].result == 0) {
      EXPECT_EQ("MThd " + std::string(cases[i].name), copy);
    }
  }
  // "../x" would have landed here, one folder above TM-62.
  EXPECT_FALSE(runShellCommand(("test -e " + shellQuote(bench.m_oBoard.path("/home/root/usb/x.mid"))).c_str()));
  // The index before the first recorded song and the one after the last both give -1, unlike the
  // -22 of a refused name.
  EXPECT_EQ(-1, usb::exportInternalSongToSmf(demo - 1));
  EXPECT_EQ(-1, usb::exportInternalSongToSmf(demo + int(std::size(cases))));

  // Convert all: every song inside one bracket each; the first hard failure ends it.
  g_stops = g_starts = 0;
  EXPECT_EQ(-22, usb::runSongConvertAll());
  // Four good songs and the fifth, say "hi", whose refusal ends the run: five brackets. The
  // failing song's bracket is closed as well, or starts would be one short.
  EXPECT_EQ(5, g_stops);
  EXPECT_EQ(g_stops, g_starts);
  listUserSongs(bench, {"One", "Two"});
  EXPECT_EQ(0, usb::runSongConvertAll());
  EXPECT_EQ("MThd Two", bench.m_oBoard.read("/home/root/usb/TM-62/Two.mid"));
  // The list was rewritten for the stick.
  bool listed = false;
  // Nothing polled or updated the list since the export, so "Two" can only be here because the run
  // refreshed it.
  for (const usb::UsbMediaFile& f : usb::fileList()) listed = listed || f.name == "Two";
  EXPECT_TRUE(listed);
  listUserSongs(bench, {});
  EXPECT_EQ(-1, usb::runSongConvertAll());
  EXPECT_EQ(-22, usb::runSongConvertCurrent());  // no current song
}

TEST(UsbMediaTest, OneMediaOperationRunsAtATime) {
  Bench bench;
  bench.plug();
  ASSERT_TRUE(bench.poll());
  // Held to the end of the test, so each operation below finds the place taken and gives -11
  // before its tool runs.
  usb::MediaOperation held;
  ASSERT_TRUE(held.acquired());
  EXPECT_EQ(-11, usb::unmount());
  EXPECT_EQ(-11, usb::runSetListBackUp());
  EXPECT_EQ(-11, usb::runMediaFormat());
  EXPECT_TRUE(bench.calls("umount").empty());
}

TEST(UsbMediaTest, TheWriteReadTestWritesShiftedPatternsAndRemovesItsFile) {
  Bench bench;
  EXPECT_FALSE(usb::writeReadTest());
  bench.plug();
  ASSERT_TRUE(bench.poll());
  testing::internal::CaptureStdout();
  EXPECT_TRUE(usb::writeReadTest());
  // The second run shows that the first left nothing behind that stops it.
  EXPECT_TRUE(usb::writeReadTest());
  EXPECT_EQ("/home/root/usb/diag\n/home/root/usb/diag\n", testing::internal::GetCapturedStdout());
  struct stat st;
  EXPECT_NE(0, stat(bench.m_oBoard.path("/home/root/usb/diag").c_str(), &st));
  // A mount point that cannot take the file, and one where no stick is ever mounted.
  bench.m_oBoard.write("/home/root/tmp/mountpoint", "/home/root/usb/nowhere\n");
  testing::internal::CaptureStdout();
  // The new mount point counts at once, without a poll; its folder does not exist, so the file
  // cannot be opened.
  EXPECT_FALSE(usb::writeReadTest());
  EXPECT_EQ("fopen failed\n", testing::internal::GetCapturedStdout());
  bench.m_oBoard.write("/home/root/tmp/mountpoint", "/home/root/tmp\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(usb::writeReadTest());
  EXPECT_EQ("[USB] mount point /home/root/tmp refused: outside /home/root/usb\nfopen failed\n", testing::internal::GetCapturedStdout());
  EXPECT_NE(0, stat(bench.m_oBoard.path("/home/root/tmp/diag").c_str(), &st));
}

}  // namespace

namespace {

// Paths on the stick and in the lists lead nowhere else: a listed file opens only on the stick,
// a song exports only from the song folder, the model folder is never a link off the stick,
// and the leftovers of a killed write on the stick go when it appears.
TEST(UsbMediaTest, PathsFromTheStickAndTheListsStayWhereTheyBelong) {
  Bench bench;
  bench.m_oBoard.write("/home/root/tmp/settingData2.json", "{}");
  // Written before the plug, because the clean-up happens when the watch first sees the stick.
  bench.m_oBoard.write("/home/root/usb/TM-62/.m52600-part-0123456789abcdef-4", "half");
  bench.m_oBoard.write("/home/root/usb/TM-62/SetList/.m52600-part-0123456789abcdef-5", "half");
  bench.plug();
  ASSERT_TRUE(bench.poll());
  EXPECT_FALSE(test::TempBoard::exists(bench.m_oBoard.path("/home/root/usb/TM-62/.m52600-part-0123456789abcdef-4")));
  EXPECT_FALSE(test::TempBoard::exists(bench.m_oBoard.path("/home/root/usb/TM-62/SetList/.m52600-part-0123456789abcdef-5")));

  // By its text this path is on the stick; only following the link shows that it leads off it.
  ASSERT_EQ(0, symlink(bench.m_oBoard.path("/home/root/tmp/settingData2.json").c_str(),
                       bench.m_oBoard.path("/home/root/usb/TM-62/link.mid").c_str()));
  bench.m_oBoard.write("/home/root/tmp/supportedFiles.csv",
                       "mid:Settings:/home/root/tmp/settingData2.json\n"
                       "wav:Climb:../tmp/x.wav\n"
                       "mid:Link:/home/root/usb/TM-62/link.mid\n"
                       "mp3:Dots:/home/root/usb/TM-62/../../tmp/x.mp3\n");
  // The stick has not changed, so the watch would not read the new list; it is read by hand. The
  // Dots entry also begins with the stick's folder, yet its two steps up lead to
  // /home/root/tmp/x.mp3.
  usb::updateFileList();
  api::sequencer::prepareLoadSmf();
  for (int i = 0; i < usb::getFileListSize(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(usb::setCurrentSong(i));
    testing::internal::CaptureStdout();
    EXPECT_EQ(-2, usb::openCurrentSong());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("[USB] "));
  }

  // The song list names a file off the song folder: nothing reaches the stick.
  bench.m_oBoard.write("/home/root/tmp/recordedFiles.csv", "Settings:/home/root/tmp/settingData2.json\n");
  api::sequencer::getSeqFileList();
  testing::internal::CaptureStdout();
  // "Settings" is a name the stick takes, so it is the source path that is refused, with -14
  // instead of -22.
  EXPECT_EQ(-14, usb::exportInternalSongToSmf(getDemoSongCount()));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("refused"));
  EXPECT_FALSE(test::TempBoard::exists(bench.m_oBoard.path("/home/root/usb/TM-62/Settings.mid")));

  // The model folder a link off the stick: neither made nor written through.
  bench.m_oBoard.write("/home/root/victim/keep", "mine");
  // The folder has to go first, since symlink() fails on a name that exists.
  ASSERT_EQ(0, std::system(("rm -rf '" + bench.m_oBoard.path("/home/root/usb/TM-62") + "'").c_str()));
  // A relative target counts from the link's own folder, so ../victim is /home/root/victim.
  ASSERT_EQ(0, symlink("../victim", bench.m_oBoard.path("/home/root/usb/TM-62").c_str()));
  // This song is in the song folder and its name is good, which leaves the linked model folder as
  // the reason for the -22.
  bench.m_oBoard.write("/home/root/tmp/rec/UserSong_1", "MThd one");
  bench.m_oBoard.write("/home/root/tmp/recordedFiles.csv", "UserSong_1:/home/root/tmp/rec/UserSong_1\n");
  api::sequencer::getSeqFileList();
  EXPECT_EQ(-22, usb::createDefaultDirectories());
  EXPECT_EQ(-22, usb::exportInternalSongToSmf(getDemoSongCount()));
  EXPECT_FALSE(test::TempBoard::exists(bench.m_oBoard.path("/home/root/victim/UserSong_1.mid")));
  EXPECT_FALSE(test::TempBoard::exists(bench.m_oBoard.path("/home/root/victim/SetList")));
}

}  // namespace
