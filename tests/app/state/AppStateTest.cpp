// The application state: defaults, limits, and what the set functions send through the MIDI
// hub (its MIDI out shows the controllers), the arranger and the synth.
#include "app/state/AppState.h"

#include <cstring>
#include <functional>
#include <thread>
#include <type_traits>

#include "tests/app/midi/HubKit.h"
#include "tests/app/state/PerformanceRecorder.h"

namespace {

using Lines = std::vector<std::string>;

class AppStateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, so that anything it sends is dropped by the midiOut() call after it
    // and can't show up in a test's expected text.
    resetAppState();
    m_oRig.midiOut();
  }
  hubkit::Rig m_oRig;
  // Declared after the rig, so it is built later: it copies the table of calls as it stands then,
  // replaces its own entries and leaves the rest.
  perfkit::Recorder m_oRec;
};

TEST_F(AppStateTest, TheResetWritesTheDefaultRecord) {
  EXPECT_EQ(0, getStyleNumber());
  EXPECT_EQ(0, getKeyboardSetNumber());
  EXPECT_EQ(120, getTempoSetting());
  EXPECT_EQ(1, getSplitSetting());
  EXPECT_EQ(60, getSplitPointSetting());
  EXPECT_EQ(-1, getEffect1Variation());
  EXPECT_EQ(-1, getEffect2Variation());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0, getPartMuteSetting(i)) << i;
  EXPECT_EQ(127, getStyleVolume());
  EXPECT_EQ(100, getOtherPartsVolume());
  EXPECT_EQ(100, getPartVolumeSetting(6));
  EXPECT_EQ(0, getPartVolumeSetting(7));
  EXPECT_EQ(127, getEffect2Send(3));
  EXPECT_EQ(5, getMetronomeTimeSignatureSetting());
  EXPECT_EQ(100, getMetronomeLevelSetting());
  // Four bytes are compared without a terminator, so the tag need not be a C string.
  EXPECT_EQ(0, std::memcmp(appState.name, "TEMP", 4));
  EXPECT_EQ(0, std::memcmp(appState.endTag, "TPED", 4));
  EXPECT_EQ(50, appState.unread[0]);
  EXPECT_EQ(getAppState(), &appState);
  // The record is written only through its functions, which every thread may call: the
  // record and the pointer to it are read-only.
  EXPECT_TRUE(std::is_const<std::remove_pointer_t<decltype(getAppState())>>::value);
  // The reference has to be stripped first, because std::is_const is false for a reference type
  // even when it refers to a const object.
  EXPECT_TRUE(std::is_const<std::remove_reference_t<decltype(appState)>>::value);
}

// Each action with what reaches MIDI out (the hub's controllers), the arranger and the synth.
TEST_F(AppStateTest, SetFunctionsApplyThroughTheHubTheArrangerAndTheSynth) {
  // Volumes scale as part * (level + 1) >> 7. A level of 127 gives 100 * 128 >> 7 = 100 (0x64), 63
  // gives 100 * 64 >> 7 = 50 (0x32), and 0 gives 100 >> 7 = 0.
  const struct {
    const char* name;
    std::function<void()> act;
    std::string midiOut, arranger;
    Lines calls;
  } aCases[] = {
      {"keyboard-set volume 127 keeps 100", [] { setKeyboardSetVolume(127); }, "B0 07 64 B1 07 64 B2 07 64 B3 07 64", "", {}},
      {"keyboard-set volume 0 leaves 100 >> 7", [] { setKeyboardSetVolume(0); }, "B0 07 00 B1 07 00 B2 07 00 B3 07 00", "", {}},
      {"style volume 63 on Bass, Drum, Perc and the silent accompaniment",
       [] { setStyleVolume(63); },
       "B9 07 32 BA 07 32 B8 07 32 BB 07 00 BC 07 00 BD 07 00 BE 07 00 BF 07 00", "", {}},
      {"other parts at 127 over part volumes 100", [] {
         // These parts are 0 after the reset, which would hide the scaling. The store functions
         // only write the record, so the expected text holds just what setOtherPartsVolume sends.
         for (int i = 7; i <= 11; ++i) storePartVolumeSetting(i, 100);
         setOtherPartsVolume(127);
       },
       "BB 07 64 BC 07 64 BD 07 64 BE 07 64 BF 07 64", "", {}},
      {"part volume scaled by the style volume alone", [] { setPartVolumeSetting(0, 90); }, "B0 07 5A", "", {}},
      {"style-sound change 1 twice sends once", [] {
         setStyleSoundChange(1);
         // The value is already 1, so this call adds no second B5 52 7A.
         setStyleSoundChange(1);
       },
       "", "B5 52 7A", {}},
      {"style-sound change 0 sends nothing", [] { setStyleSoundChange(0); }, "", "", {}},
      {"split off: mode 2 and the program switch on", [] { setSplitSetting(0); }, "", "B5 52 52 B5 52 79", {}},
      {"sends of the keyboard parts", [] {
         setEffect1Send(1, 30);
         // 300 is limited to 127, the 7F in the expected text; the 30 above goes out as 1E.
         setEffect2Send(2, 300);
       },
       "B1 5B 1E B2 5D 7F", "", {}},
      {"sound and effect variations go to the synth", [] {
         setPartSoundSetting(2, 45);
         setPartSoundSetting(7, 45);  // no such part
         setEffect1Variation(7);
         // -1 is already the default, yet it is still passed on: unlike the style-sound change, an
         // unchanged variation is not held back.
         setEffect2Variation(-1);
       },
       "", "", {"synthSound 2 45 0", "effectVariation 2 7", "effectVariation 3 -1"}},
      {"speaker EQ", [] { setSpeakerEqSetting(3); }, "", "", {"speakerEq 3"}},
  };
  for (const auto& rk : aCases) {
    SCOPED_TRACE(rk.name);
    // Reset before draining the three recorders, so each row sees only what its own action sends.
    resetAppState();
    m_oRig.midiOut();
    m_oRec.arranger();
    m_oRec.take();
    rk.act();
    // All three outputs are compared even where a row expects nothing, so a message sent to the
    // wrong place fails too.
    EXPECT_EQ(rk.midiOut, m_oRig.midiOut());
    EXPECT_EQ(rk.arranger, m_oRec.arranger());
    EXPECT_EQ(rk.calls, m_oRec.take());
  }
}

TEST_F(AppStateTest, SplitOnTakesTheChordDetectionSetting) {
  const struct {
    int setting;
    const char* arranger;
  } aCases[] = {{0, "B5 52 50 B5 52 39"}, {2, "B5 52 52 B5 52 39"}, {3, "B5 52 52 B5 52 39"}, {4, "B5 52 53 B5 52 39"}};
  for (const auto& rk : aCases) {
    // The recorder answers userSetting(10) from this slot, and setSplitSetting reads it during the
    // call, so it must be set first.
    m_oRec.settings[10] = rk.setting;
    // Split is already on from the second row onwards, and the bytes are still sent again.
    setSplitSetting(1);
    EXPECT_EQ(rk.arranger, m_oRec.arranger()) << rk.setting;
    EXPECT_EQ(1, api::midi::getSplitSw());
  }
  setSplitSetting(0);
  EXPECT_EQ(0, api::midi::getSplitSw());
  EXPECT_EQ(0, getSplitSetting());
}

TEST_F(AppStateTest, MuteBitSevenIsTheAccompanimentAndEightIsNothing) {
  setPartMuteSetting(7, 1);
  EXPECT_EQ(1, getPartMuteSetting(7));
  // One stored bit drives five tracks, 7 to 11; track 6 below has a bit of its own.
  for (int i = 7; i <= 11; ++i) EXPECT_EQ(1, api::midi::getTrackMute(i)) << i;
  EXPECT_EQ(0, api::midi::getTrackMute(6));
  setPartMuteSetting(2, 1);
  EXPECT_EQ(1, getPartMuteSetting(2));
  EXPECT_EQ(1, api::midi::getTrackMute(2));
  // Bits 7 and 2 are set here, 0x84. The two calls with indices outside 0 to 7 must leave it so.
  const uint8_t byBits = appState.partMuteBits;
  setPartMuteSetting(8, 1);
  storePartMuteSetting(-1, 1);
  EXPECT_EQ(byBits, appState.partMuteBits);
  EXPECT_EQ(0, getPartMuteSetting(8));
  setPartMuteSetting(7, 0);
  EXPECT_EQ(0, api::midi::getTrackMute(9));
  // Clearing bit 7 takes 0x84 to 0x04: part 2 stays muted.
  EXPECT_EQ(0x04, appState.partMuteBits);
}

TEST_F(AppStateTest, OctavesAddTheUpperPartsShiftAndIndicesAreUnsigned) {
  setPartOctaveSetting(1, 1);
  setUpperPartsOctave(-2);
  // Part 0 has no octave of its own, so 0 - 2 = -2; part 1 has 1 - 2 = -1.
  EXPECT_EQ(-2, api::midi::getTrackOctave(0));
  EXPECT_EQ(-1, api::midi::getTrackOctave(1));
  setPartOctaveSetting(3, 2);  // Lower takes its own alone
  EXPECT_EQ(2, api::midi::getTrackOctave(3));
  EXPECT_EQ(2, getPartOctaveSetting(3));
  // Taken as unsigned, -1 becomes a huge index, so a single upper-bound check turns it away and
  // the result is 0.
  EXPECT_EQ(0, getPartOctaveSetting(-1));
  EXPECT_EQ(0, getPartSoundSetting(7));
  EXPECT_EQ(0, getPartVolumeSetting(12));
  EXPECT_EQ(0, getEffect1Send(4));
  storePartOctaveSetting(-1, 3);
  storePartVolumeSetting(-1, 3);
  // The record keeps each part's own octave without the upper shift: part 1 holds 1, not -1.
  // memcmp is needed because the expected bytes include zeros.
  EXPECT_EQ(0, std::memcmp(&appState.partOctave[0], "\0\1\0\2", 4));
}

// What a damaged set list stores stays in range, so no data byte of 0x80 or more follows.
TEST_F(AppStateTest, StoreFunctionsLimitTheirValues) {
  // Values are clamped, not cut to their width: 70000 would wrap to 4464 in 16 bits, but 65535 is
  // stored.
  const struct {
    const char* name;
    std::function<void()> store;
    std::function<int()> get;
    int expected;
  } aCases[] = {
      {"part volume", [] { storePartVolumeSetting(0, 200); }, [] { return getPartVolumeSetting(0); }, 127},
      {"part volume below 0", [] { storePartVolumeSetting(11, -4); }, [] { return getPartVolumeSetting(11); }, 0},
      {"style volume", [] { storeStyleVolume(1000); }, [] { return getStyleVolume(); }, 127},
      {"song level", [] { storeSongLevel(-1); }, [] { return getSongLevel(); }, 0},
      {"keyboard-set volume", [] { storeKeyboardSetVolume(128); }, [] { return getKeyboardSetVolume(); }, 127},
      {"other parts", [] { storeOtherPartsVolume(255); }, [] { return getOtherPartsVolume(); }, 127},
      {"reverb send", [] { storeEffect1Send(0, 130); }, [] { return getEffect1Send(0); }, 127},
      {"chorus send", [] { storeEffect2Send(3, -9); }, [] { return getEffect2Send(3); }, 0},
      {"tempo low", [] { storeTempoSetting(20); }, [] { return getTempoSetting(); }, 30},
      {"tempo high", [] { storeTempoSetting(300); }, [] { return getTempoSetting(); }, 240},
      {"metronome index", [] { storeMetronomeTimeSignatureSetting(11); }, [] { return getMetronomeTimeSignatureSetting(); }, 10},
      {"metronome level", [] { storeMetronomeLevelSetting(200); }, [] { return getMetronomeLevelSetting(); }, 127},
      {"split", [] { storeSplitSetting(5); }, [] { return getSplitSetting(); }, 1},
      {"split point", [] { storeSplitPointSetting(200); }, [] { return getSplitPointSetting(); }, 127},
      {"octave within its byte", [] { storeUpperPartsOctave(200); }, [] { return getUpperPartsOctave(); }, 127},
      {"style number within 16 bits", [] { setStyleNumber(70000); }, [] { return getStyleNumber(); }, 65535},
  };
  for (const auto& rk : aCases) {
    resetAppState();
    rk.store();
    EXPECT_EQ(rk.expected, rk.get()) << rk.name;
  }
  resetAppState();
  setKeyboardSetVolume(127);
  // 500 is stored as 127, and 127 * 128 >> 7 = 127 goes out as 7F; part 4 plays on channel byte
  // B9.
  setPartVolumeSetting(4, 500);
  EXPECT_EQ("B0 07 64 B1 07 64 B2 07 64 B3 07 64 B9 07 7F", m_oRig.midiOut());
}

// The UI, the script and the pump change and read the record at once (the judge is the
// thread sanitizer); every value read stays one that was written.
TEST_F(AppStateTest, ThreadsShareTheRecordWithoutALock) {
  std::atomic<bool> bStop{false};
  std::thread oWriter([&] {
    for (int i = 0; i < 20000; ++i) {
      // Stays within 30 to 229, so the limit never alters what is written.
      storeTempoSetting(30 + i % 200);
      storePartVolumeSetting(i % 12, i % 128);
      // The eight mutes share one byte, so each store must change its own bit and keep the others.
      storePartMuteSetting(i % 8, i & 1);
      setKeyboardSetNumber(i % 7);
    }
    bStop = true;
  });
  int nReads = 0;
  while (!bStop) {
    // Read once into a local, so both bounds and the failure text judge the same value.
    const int nTempo = getTempoSetting();
    EXPECT_TRUE(nTempo >= 30 && nTempo <= 240) << nTempo;
    EXPECT_LE(getPartVolumeSetting(nReads % 12), 127);
    EXPECT_LE(getKeyboardSetNumber(), 6);
    // The result is not needed; the read is there to overlap the writer's mute stores.
    getPartMuteSetting(nReads % 8);
    ++nReads;
  }
  // The checks above are EXPECT, not ASSERT: an early return would destroy a joinable thread,
  // which ends the program.
  oWriter.join();
}

}  // namespace
