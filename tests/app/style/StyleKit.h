// Helpers of the style selection tests: preset tables filled from fixture files whose
// single-touch settings each carry a program of their own on Upper1 (so the program the
// tone generator ends up with names the setting applied), and the hub rig over the tone
// generator with its MIDI out.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/presets/PresetTables.h"
#include "presetfix/DemoPresets.h"
#include "tests/app/midi/HubKit.h"
#include "tests/app/synth/SynthKit.h"

namespace stylekit {

// Upper1's program of setting i of style s (1-120), of music style m and of keyboard set k.
inline uint8_t styleProgram(int s, int i) { return uint8_t((s * 4 + i) % 120 + 1); }
inline uint8_t musicProgram(int m, int i) { return uint8_t(121 + (m * 4 + i) % 6); }
inline uint8_t keyboardSetProgram(int k) { return uint8_t(100 + k % 20); }
// Acc1's program of style s.
inline uint8_t accProgram(int s) { return uint8_t(s % 100 + 1); }

inline presetfix::CStylePerformanceFile styleFile(int n) {
  presetfix::CStylePerformanceFile t = presetfix::MakeStylePerformanceFile(n, 2);
  for (int s = 0; s < n; ++s) {
    presetfix::SStylePerformance& r = t.performances[size_t(s)];
    for (int i = 0; i < 4; ++i) r.pxs[size_t(i)] = presetfix::MakePxs(uint8_t(i), styleProgram(s, i));
    r.tracks[3].program = accProgram(s);
    r.tempo = uint8_t(60 + s % 100);
  }
  return t;
}

inline presetfix::CKeyboardSetFile keyboardSetFile(int n) {
  presetfix::CKeyboardSetFile t = presetfix::MakeKeyboardSetFile(n);
  for (int k = 0; k < n; ++k) t.sets[size_t(k)].pxs = presetfix::MakePxs(0, keyboardSetProgram(k));
  return t;
}

inline presetfix::CMusicStyleFile musicStyleFile(int n) {
  presetfix::CMusicStyleFile t = presetfix::MakeMusicStyleFile(n, 2);
  for (int m = 0; m < n; ++m)
    for (int i = 0; i < 4; ++i)
      t.styles[size_t(m)].performance.pxs[size_t(i)] = presetfix::MakePxs(uint8_t(i), musicProgram(m, i));
  return t;
}

// Writes the three files into a fresh folder and loads them into the tables.
inline void loadPresets(const presetfix::CStylePerformanceFile& rkStyles, const presetfix::CKeyboardSetFile& rkSets,
                        const presetfix::CMusicStyleFile& rkMusic) {
  // A fixed buffer, not a string: the folder goes at exit, after the statics are destroyed.
  static char s_szFolder[] = "/tmp/m52600-stylesXXXXXX";
  static const bool s_bMade = [] {
    if (!mkdtemp(s_szFolder)) return false;
    std::atexit([] { std::filesystem::remove_all(s_szFolder); });
    return true;
  }();
  ASSERT_TRUE(s_bMade);
  const std::string sFolder = s_szFolder;
  presets::clearPresetTables();
  const std::string sStyles = sFolder + "/styles.bin", sSets = sFolder + "/sets.bin",
                    sMusic = sFolder + "/music.bin";
  ASSERT_TRUE(presetfix::WriteBytes(sStyles, rkStyles.Encode()));
  ASSERT_TRUE(presetfix::WriteBytes(sSets, rkSets.Encode()));
  ASSERT_TRUE(presetfix::WriteBytes(sMusic, rkMusic.Encode()));
  if (!rkStyles.performances.empty()) api::style::appendStylePerformanceData(sStyles.c_str());
  if (!rkSets.sets.empty()) appendKeyboardSetData(sSets.c_str());
  if (!rkMusic.styles.empty()) appendMusicStyleData(sMusic.c_str());
}

// The hub over a tone generator and MIDI out, the seams recording; load the presets first
// (the hub counts the styles when it starts).
class Rig {
 public:
  Rig() {
    synthkit::installRecordingSeams();
    resetAppState();
    api::midi::init();
    hub.midiOut();
  }
  ~Rig() { synthkit::resetSeams(); }

  // Runs the input ring; Upper1's program then.
  int upper1Program() {
    hub.toneGenerator();
    return hub.tg.tg->program[hub.tg.tg->receiveChannel[api::midi::getTrackNumber(api::midi::Upper1)]];
  }
  int program(int part) { return hub.tg.tg->program[hub.tg.tg->receiveChannel[api::midi::getTrackNumber(part)]]; }

  hubkit::Rig hub;
};

}  // namespace stylekit
