// The song page built by the UI root over fixture song lists: three demo songs, two user songs
// in "recordedFiles.csv" and a USB stick (the stand-in's folder) with an SMF and a WAV. The
// panel simulator shows what the page drew; the song transport's sequencer and player calls are
// kept quiet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/app/LoggingPage.h"
#include "app/BoardRoot.h"
#include "app/ProgramSeams.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/sequencer/UserSongs.h"
#include "app/state/AppState.h"
#include "app/style/StyleCalls.h"
#include "app/synth/SynthApi.h"
#include "audio/player/AudioPlayer.h"
#include "presetfix/DemoPresets.h"
#include "presetfix/PresetFiles.h"
#include "services/DeviceTestKit.h"
#include "smffix/SmfFixture.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/SongPage.h"
#include "ui/SongTransport.h"
#include "ui/StylePage.h"
#include "ui/StyleTransport.h"
#include "ui/SwitchState.h"
#include "ui/UiTestKit.h"
#include "support/app/UsbMediaStandIn.h"
#include "FrontRecorder.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "support/app/SeamStandIns.h"
#include "support/app/FrontStandIns.h"
#include "app/FrontTables.h"

namespace {
using hostboard::PanelModel;
namespace ui = m52600::ui;

constexpr int kLedUserSong = 1, kLedSong = 2, kLedDrum = 21;
constexpr int kDemo = 3, kUser = 2;  // the USB files follow: 5 Anthem (SMF), 6 Breeze (WAV)
const char kStick[] = "/home/root/usb/TM-62";

// A short 16-bit stereo WAV at 44.1 kHz.
std::string wavFile() {
  auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  const uint32_t frames = 441, data = frames * 4;
  std::string s = "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
                  le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(data, 4);
  for (uint32_t i = 0; i < frames; ++i) s += le(uint32_t(int16_t(i * 50)) & 0xFFFF, 2) + le(0, 2);
  return s;
}

void writeText(const std::string& boardAbsolute, const std::string& text) {
  const std::string path = app::boardPath(boardAbsolute.c_str());
  std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}
void writeSmf(const std::string& boardAbsolute, int demo) {
  const std::vector<uint8_t> bytes = smffix::Encode(smffix::DemoSong(demo));
  writeText(boardAbsolute, std::string(bytes.begin(), bytes.end()));
}

// The lists on the board folder that the panel rig made, the page functions, quiet recorders.
struct Installs {
  Installs() {
    resetAppState();
    api::midi::init();
    ui::resetPartHelpers();
    ui::resetQuickPopups();
    ui::resetStylePages();
    ui::resetSongPage();
    test::installStylePageEntries();
    test::installSongPageEntries();
    test::useSongPages();
    // The front recorder's poll is a fixed answer.
    test::editFrontCalls([&](auto& c) { c.usbMedia = ui::usbMediaStandIns(); });
    quietTransports();
    presets::clearPresetTables();

    writeText("/home/root/tmp/demoSongList.csv",
              "Demo One:/home/root/tmp/demo/Demo1.mid\nDemo Two:/home/root/tmp/demo/Demo2.mid\n"
              "Demo Three:/home/root/tmp/demo/Demo3.mid\n");
    for (int n = 1; n <= kDemo; ++n) writeSmf("/home/root/tmp/demo/Demo" + std::to_string(n) + ".mid", 1 + n % 2);
    for (int n = 1; n <= kUser; ++n) writeSmf("/home/root/tmp/rec/UserSong_" + std::to_string(n), 2);
    writeText("/home/root/tmp/recordedFiles.csv",
              "UserSong_1:/home/root/tmp/rec/UserSong_1\nUserSong_2:/home/root/tmp/rec/UserSong_2\n");
    writeSmf(std::string(kStick) + "/Anthem.mid", 1);
    writeText(std::string(kStick) + "/Breeze.wav", wavFile());
    writeText(std::string(kStick) + "/notes.txt", "not a song");
    EXPECT_TRUE(app::enterPresetFolder());
    testing::internal::CaptureStdout();
    loadDemoSongList();
    api::sequencer::resetUserSongs();
    api::sequencer::getSeqFileList();
    testing::internal::GetCapturedStdout();
    plugStick(true);
  }
  static void plugStick(bool in) { ui::setUsbStandInFolder(in ? app::boardPath(kStick) : std::string()); }
  static void quietTransports() {
    ui::resetStyleTransport();
    ui::StyleTransportPeers style = app::programFrontCalls().styleTransport;
    style.isUserSongMax = [] { return false; };
    style.flushMidiBuffer = style.clearSong = style.recAll = style.recstopAll = [] {};
    test::editFrontCalls([&](auto& c) {
      c.styleTransport = style;
      c.songs.goToTop = [] {};
      c.beatClock.restart = [] {};
    });
    ui::resetSongTransportForTests();
    ui::SongTransportPeers song = app::programFrontCalls().songTransport;
    song.start = song.stop = song.pause = song.locate = song.rewind = song.fastForward = song.startLoop =
        song.stopLoop = song.markA = song.markB = song.startAbLoop = song.stopAbLoop = song.overdubStop =
            song.eraseStop = song.flushMidiBuffer = [] {};
    song.playerState = [] { return int(api::audioPlayer::Stop); };
    test::editFrontCalls([&](auto& c) { c.songTransport = song; });
  }
  ~Installs() {
    test::installPageFactory(&m52600::ui::buildLoggingPage);
    test::installStyleStandIns();
    ui::resetStyleTransport();
    test::editFrontCalls([&](auto& c) {
      const ui::FrontCalls program = app::programFrontCalls();
      c.styleTransport = program.styleTransport;
      c.songs.goToTop = program.songs.goToTop;
      c.beatClock.restart = program.beatClock.restart;
    });
    ui::resetSongTransportForTests();
    test::editFrontCalls([&](auto& c) { c.songTransport = app::programFrontCalls().songTransport; });
    ui::resetSongPage();
    presets::clearPresetTables();
  }
};

// The song page on the UI root of the test's thread, which drains the queue after each message.
class Bench {
 public:
  Bench() : m_kit(0) {
    m_kit.take();
    tick();  // the stick's first poll: listed
    page(ui::PageId_Song);
  }
  void page(int id) { post(ui_core::Message_PageChange, id, 0); }
  // Back to the first song with the mixer reset: through the setting page.
  void fresh() {
    page(ui::PageId_Setting);
    ui::forgetCurrentSong();
    ui::clearSwitchStates();
    ui::resetQuickPopups();
    page(ui::PageId_Song);
  }
  void tick() { post(ui_core::Message_Tick, 0, 0); }
  void press(int id) {
    post(ui_core::Message_Switch, id, 1);
    post(ui_core::Message_Switch, id, 0);
  }
  void dial(int raw) { post(ui_core::Message_Dial, 0, raw); }
  void post(uint32_t kind, intptr_t param, intptr_t value) {
    m_kit.post(kind, param, value);
    m_kit.take();
  }
  PanelModel panel() {
    api::lcd::updateLcd();
    m_rig.frames();
    return m_rig.panel().model();
  }

 private:
  test::RecordingSeams m_seams;
  test::PanelRig m_rig;
  test::FrontRecorder m_recorder;
  Installs m_installs;
  test::UiRootKit m_kit;
};

// The song-track volume the tone generator holds for an SMF channel.
int trackVolume(int channel) {
  const tonegen::CToneGenerator* tg = tonegen::g_pToneGenerator.load();
  const int part = tg ? tg->findPartByChannel(channel) : -1;
  return part < 0 ? -1 : int(tg->sequencerTrackVolume[part]);
}

bool upperLineShows(const PanelModel& m, const char* text, int align) {
  uint8_t line[kLcdLineColumns] = {};
  api::lcd::renderText(text, line, kLcdLineColumns, 1, align);
  return std::memcmp(m.upperLine, line, kLcdLineColumns) == 0;
}

// One panel input: a switch press and release (id), or a dial turn (id -1, raw delta).
struct Input {
  int id, value;
};
constexpr int kDial = -1;
constexpr int kCategoryDown = 42, kCategoryUp = 43;

}  // namespace

LINK_TEST(SongPageTest, CategoryJumpsAndTheDialMoveThroughTheCombinedList) {
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    int index;
    const char* songName;
    int align, songLed, partChannels, kind;
  };
  const int kDemoSong = ui::SongKind_MidiReady, kAudio = ui::SongKind_Audio;
  const Case cases[] = {
      {"CATEGORY > from the middle of the demo songs", {{kDial, 1}, {kCategoryUp, 0}}, 3, "UserSong_1", 1,
       kLedUserSong, ui::PartChannel_Normal, kDemoSong},
      {"CATEGORY < from the second user song", {{kCategoryUp, 0}, {kDial, 1}, {kCategoryDown, 0}}, 3, "UserSong_1", 1,
       kLedUserSong, ui::PartChannel_Normal, kDemoSong},
      {"CATEGORY < from the first user song", {{kCategoryUp, 0}, {kCategoryDown, 0}}, 0, "Demo One", 1, kLedSong,
       ui::PartChannel_Song, kDemoSong},
      {"CATEGORY > from the USB files wraps", {{kCategoryUp, 0}, {kCategoryUp, 0}, {kCategoryUp, 0}}, 0, "Demo One",
       1, kLedSong, ui::PartChannel_Song, kDemoSong},
      {"dial -1 wraps to the last USB file", {{kDial, 127}}, 6, "Breeze", 0, kLedSong, ui::PartChannel_Normal, kAudio},
      {"dial +9 wraps modulo the count", {{kDial, 9}}, 2, "Demo Three", 1, kLedSong, ui::PartChannel_Song, kDemoSong},
      {"dial -64 wraps modulo the count", {{kDial, 0x40}}, 6, "Breeze", 0, kLedSong, ui::PartChannel_Normal, kAudio},
      {"dial delta from its low 7 bits", {{kDial, 0x181}}, 1, "Demo Two", 1, kLedSong, ui::PartChannel_Song, kDemoSong},
      {"a USB SMF: the keyboard parts on their song channels", {{kDial, 126}}, 5, "Anthem", 0, kLedSong,
       ui::PartChannel_Song, kDemoSong},
      {"a user song moves them back", {{kDial, 126}, {kCategoryDown, 0}}, 3, "UserSong_1", 1, kLedUserSong,
       ui::PartChannel_Normal, kDemoSong},
      {"the WAV after the SMF moves them back too", {{kDial, 126}, {kDial, 1}}, 6, "Breeze", 0, kLedSong,
       ui::PartChannel_Normal, kAudio},
  };
  Bench bench;
  const int songModeTrack = api::midi::getTrackNumber(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.fresh();
    for (const Input& in : c.inputs) {
      if (in.id == kDial) bench.dial(in.value);
      else bench.press(in.id);
    }
    EXPECT_EQ(ui::currentSongIndex(), c.index);
    EXPECT_EQ(ui::currentSongName(), c.songName);
    EXPECT_EQ(ui::currentSongKind(), c.kind);
    EXPECT_EQ(ui::partChannelMode(), c.partChannels);
    const PanelModel m = bench.panel();
    EXPECT_TRUE(upperLineShows(m, c.songName, c.align));
    EXPECT_EQ(m.ledLevel[c.songLed], 80);
    EXPECT_EQ(m.ledLevel[c.songLed == kLedSong ? kLedUserSong : kLedSong], 0);
    if (c.partChannels == ui::PartChannel_Song) {
      EXPECT_EQ(api::midi::getTrackNumber(0), songModeTrack);
    } else {
      EXPECT_NE(api::midi::getTrackNumber(0), songModeTrack);
    }
  }
}

LINK_TEST(SongPageTest, WithoutUserSongsAndMediaTheDialStaysWithinTheDemoSongs) {
  Bench bench;
  writeText("/home/root/tmp/recordedFiles.csv", "");
  api::sequencer::getSeqFileList();
  Installs::plugStick(false);
  bench.tick();
  ASSERT_EQ(ui::totalSongCount(), kDemo);
  bench.dial(127);
  EXPECT_EQ(ui::currentSongIndex(), 2);
  bench.dial(1);
  EXPECT_EQ(ui::currentSongIndex(), 0);
  bench.press(kCategoryUp);
  EXPECT_EQ(ui::currentSongIndex(), 0);
  // A failed choice leaves the empty USB category current: a typed number there does nothing.
  EXPECT_FALSE(ui::selectSong(kDemo));
  EXPECT_EQ(ui::currentSongIndex(), -1);
  EXPECT_EQ(std::string(ui::currentSongDisplayName()), "Song not found");
  ui::selectSongByNumber(0);
  EXPECT_EQ(ui::currentSongIndex(), -1);
  // Numbers are clamped into the category.
  ASSERT_TRUE(ui::selectSong(1));
  ui::selectSongByNumber(7);
  EXPECT_EQ(ui::currentSongIndex(), 2);
}

// A recording saved as a new song becomes the current song of the song page.
LINK_TEST(SongPageTest, ANewRecordingIsTheCurrentSong) {
  Bench bench;
  ASSERT_EQ(0, api::sequencer::saveRawSequence(true));
  EXPECT_EQ(ui::currentSongIndex(), kDemo + kUser);
  EXPECT_TRUE(ui::isUserSongSelected());
  EXPECT_EQ(ui::currentSongName(), "UserSong_3");
  EXPECT_EQ(api::sequencer::getCurrentSeqSongName(), "UserSong_3");
}

LINK_TEST(SongPageTest, RemovingTheStickSelectsTheFirstDemoSong) {
  Bench bench;
  bench.dial(126);
  ASSERT_EQ(ui::currentSongIndex(), 5);
  ASSERT_TRUE(ui::isCurrentSongOnUsbMedia());
  Installs::plugStick(false);
  bench.tick();
  EXPECT_EQ(ui::currentSongIndex(), 0);
  EXPECT_EQ(ui::currentSongName(), "Demo One");
  EXPECT_FALSE(ui::isCurrentSongOnUsbMedia());
  EXPECT_EQ(ui::currentPage(), ui::PageId_Song);
  EXPECT_TRUE(upperLineShows(bench.panel(), "Demo One", 1));
  // Back in: the list is there again and the current song stays.
  Installs::plugStick(true);
  bench.tick();
  EXPECT_EQ(ui::usbMedia().getFileListSize(), 2);
  EXPECT_EQ(ui::currentSongIndex(), 0);
}

LINK_TEST(SongPageTest, TheMixerKeepsTheSongsOwnLevelsAndMutes) {
  constexpr int kDrum = 15, kSongSwitch = 1;
  tgkit::Generator generator;
  Bench bench;
  // DRUM released on a demo song mutes SMF track 9 and darkens LED 21; again brings it back.
  bench.press(kDrum);
  EXPECT_EQ(api::midi::getSmfTrackMute(9), 1);
  EXPECT_EQ(api::midi::getSmfTrackMute(10), 0);
  EXPECT_EQ(bench.panel().ledLevel[kLedDrum], 0);
  bench.press(kDrum);
  EXPECT_EQ(api::midi::getSmfTrackMute(9), 0);
  EXPECT_EQ(bench.panel().ledLevel[kLedDrum], 127);
  // DRUM held with the dial: the song part's level on track 9.
  bench.post(ui_core::Message_Switch, kDrum, 1);
  bench.dial(128 - 10);
  bench.post(ui_core::Message_Switch, kDrum, 0);
  EXPECT_EQ(ui::songPartLevel(ui::PanelPart_Drum), 117);
  EXPECT_EQ(trackVolume(9), (117 * 128) >> 7);
  EXPECT_EQ(trackVolume(10), 127);
  // SONG held with the dial: the song level over every part's level.
  bench.post(ui_core::Message_Switch, kSongSwitch, 1);
  bench.dial(128 - 27);
  EXPECT_TRUE(upperLineShows(bench.panel(), "  Song Level", 0));
  bench.post(ui_core::Message_Switch, kSongSwitch, 0);
  EXPECT_EQ(getSongLevel(), 100);
  EXPECT_EQ(trackVolume(9), (101 * 117) >> 7);
  EXPECT_EQ(trackVolume(0), (101 * 127) >> 7);
  EXPECT_EQ(trackVolume(8), (101 * 127) >> 7);

  // On a user song DRUM toggles the style's drum part instead.
  bench.press(kCategoryUp);
  ASSERT_TRUE(ui::isUserSongSelected());
  const int styleDrumMute = getPartMuteSetting(ui::PanelPart_Drum);
  bench.press(kDrum);
  EXPECT_NE(getPartMuteSetting(ui::PanelPart_Drum), styleDrumMute);
  EXPECT_EQ(api::midi::getSmfTrackMute(9), 0);

  // A USB audio file: song level 80, and SONG + dial sets the player's volume.
  bench.dial(127 - 3);  // from 3 to 6
  ASSERT_EQ(ui::currentSongKind(), ui::SongKind_Audio);
  EXPECT_EQ(getSongLevel(), 80);
  const int gain80 = audio::audioPlayerGain();
  bench.post(ui_core::Message_Switch, kSongSwitch, 1);
  bench.dial(20);
  bench.post(ui_core::Message_Switch, kSongSwitch, 0);
  EXPECT_EQ(getSongLevel(), 100);
  EXPECT_GT(audio::audioPlayerGain(), gain80);

  // Leaving the page: every SMF track unmuted at full volume.
  bench.dial(1);  // the first demo song
  bench.press(kDrum);
  ASSERT_EQ(api::midi::getSmfTrackMute(9), 1);
  bench.page(ui::PageId_Style);
  EXPECT_EQ(api::midi::getSmfTrackMute(9), 0);
  for (int track = 0; track < 16; ++track) EXPECT_EQ(trackVolume(track), 127) << track;
  EXPECT_EQ(ui::partChannelMode(), ui::PartChannel_Normal);
}

LINK_TEST(SongPageTest, DeletingUserSongsAndOpeningTheDeletePage) {
  constexpr int kSynchro = 9;
  Bench bench;
  bench.press(kCategoryUp);
  ASSERT_EQ(ui::currentSongIndex(), kDemo);
  // SYNCHRO on a stopped user song loads it and asks for the delete page.
  bench.press(kSynchro);
  EXPECT_EQ(ui::currentPage(), ui::PageId_SongDelete);
  EXPECT_FALSE(ui::songNeedsLoad());
  testing::internal::CaptureStdout();
  // The first user song goes: the next one moves into its place.
  ui::deleteCurrentUserSong();
  EXPECT_EQ(ui::userSongCount(), 1);
  EXPECT_EQ(ui::currentSongIndex(), kDemo);
  EXPECT_EQ(ui::currentSongName(), "UserSong_2");
  // The last one goes: one back, to the last demo song.
  ui::deleteCurrentUserSong();
  EXPECT_EQ(ui::userSongCount(), 0);
  EXPECT_EQ(ui::currentSongIndex(), kDemo - 1);
  EXPECT_EQ(ui::currentSongName(), "Demo Three");
  // No user song: nothing.
  ui::deleteCurrentUserSong();
  EXPECT_EQ(ui::currentSongIndex(), kDemo - 1);
  testing::internal::GetCapturedStdout();
}

// The audio file's end reaches the UI as a message (the audio side writes no page state): on
// any page it makes the song page open the file again before it plays.
LINK_TEST(SongPageTest, TheEndOfAnAudioFileMakesTheSongPageOpenItAgain) {
  Bench bench;
  for (int page : {ui::PageId_Song, ui::PageId_Style}) {
    SCOPED_TRACE(page);
    bench.page(page);
    ui::setSongNeedsLoad(false);
    bench.post(ui_core::Message_PlaybackEnded, 0, 0);
    EXPECT_TRUE(ui::songNeedsLoad());
  }
}

LINK_TEST(SongPageTest, AFileTheLoaderRefusesShowsNotSupported) {
  constexpr int kStartStop = 8;
  Bench bench;
  writeText(std::string(kStick) + "/Cracked.wav", "RIFF....WAVEjunk");
  Installs::plugStick(false);
  bench.tick();
  Installs::plugStick(true);
  bench.tick();
  ASSERT_EQ(ui::usbMedia().getFileListSize(), 3);
  bench.dial(127);  // the last file: Cracked
  ASSERT_EQ(ui::currentSongName(), "Cracked");
  testing::internal::CaptureStdout();
  bench.press(kStartStop);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ui::popupText(), "Not Supported");
  EXPECT_TRUE(ui::songNeedsLoad());  // the next press tries again
}
