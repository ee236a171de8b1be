#include "presetfix/DemoPresets.h"

#include "stylefix/FixtureSounds.h"

#include <cstdio>

namespace presetfix {
namespace {

// Drum, Perc, Bass, Acc1-5: bank MSB 127 for the drum kits, and the programs the fixture
// styles' elements give their tracks. The volumes keep the square-wave arpeggio and the saw
// stabs under the chords and the lead. The drums, the bass and the lead sit in the middle (pan
// 64); the percussion, the pad and the stabs to the right, the chords and the arpeggio to the
// left. No part leaves the dry main bus.
struct SStyleSound {
  uint8_t bankMsb, volume;
  int8_t pan;
};
const SStyleSound kStyleSounds[8] = {{127, 110, 64}, {127, 90, 78}, {0, 105, 64}, {0, 90, 50},
                                     {0, 66, 80},    {0, 62, 42},   {0, 62, 88},  {0, 80, 64}};

std::string Numbered(const char* pszPrefix, int n) {
  char sz[32];
  std::snprintf(sz, sizeof sz, "%s %03d", pszPrefix, n);
  return sz;
}

}  // namespace

SPxs MakePxs(uint8_t number, uint8_t upperProgram) {
  SPxs t;
  t.number = number;
  for (size_t i = 0; i < t.tracks.size(); ++i) {
    STrack& r = t.tracks[i];
    r.program = i == 0 ? 32 : uint8_t(upperProgram + 8 * (i - 1));  // Lower a bass, then the uppers
    r.volume = i == 1 ? 100 : 80;
    r.reverbSend = 50;
    r.chorusSend = 10;
    r.effectGroup = 0;
  }
  return t;
}

SStylePerformance MakePerformance(uint8_t row, uint8_t column, uint8_t tempo) {
  SStylePerformance t;
  t.resourceRow = row;
  t.resourceColumn = column;
  t.tempo = tempo;
  for (size_t i = 0; i < t.tracks.size(); ++i) {
    STrack& r = t.tracks[i];
    r.bankMsb = kStyleSounds[i].bankMsb;
    r.program = stylefix::kaFixtureTrackProgram[i];
    r.volume = kStyleSounds[i].volume;
    r.pan = kStyleSounds[i].pan;
    r.monoPoly = i < 2 ? 0 : 1;
    if (r.monoPoly == 0) r.sound.fill(127);  // a kit's eight drum group levels, full
  }
  for (size_t i = 0; i < t.pxs.size(); ++i) t.pxs[i] = MakePxs(uint8_t(i), uint8_t(i * 2));
  return t;
}

CStylePerformanceFile MakeStylePerformanceFile(int n, int resources, int firstNumber) {
  CStylePerformanceFile t;
  for (int i = 0; i < n; ++i) {
    const int nResource = resources > 0 ? i % resources : 0;
    t.performances.push_back(MakePerformance(uint8_t(nResource / 16), uint8_t(nResource % 16), uint8_t(80 + i % 80)));
    t.pxsNames.push_back(Numbered("Style PXS", firstNumber + i + 1));
  }
  return t;
}

CStylePerformanceFile MakeDemoStylePerformanceFile() {
  CStylePerformanceFile t = MakeStylePerformanceFile(2, 2);
  t.performances[0].tempo = 100;
  t.performances[1].tempo = 84;
  return t;
}

CStylePerformanceFile MakeDemoExtraStyleFile() {
  CStylePerformanceFile t;
  t.performances.push_back(MakePerformance(0, 0, 140));
  t.pxsNames.push_back("Pop Fast PXS");
  return t;
}

CKeyboardSetFile MakeKeyboardSetFile(int n) {
  CKeyboardSetFile t;
  for (int i = 0; i < n; ++i) t.sets.push_back({Numbered("Keyboard Set", i + 1), MakePxs(0, uint8_t(i % 120))});
  return t;
}

CMusicStyleFile MakeMusicStyleFile(int n, int resources) {
  CMusicStyleFile t;
  for (int i = 0; i < n; ++i) {
    const int nResource = resources > 0 ? i % resources : 0;
    t.styles.push_back(
        {Numbered("Music Style", i + 1), MakePerformance(uint8_t(nResource / 16), uint8_t(nResource % 16), uint8_t(90 + i % 60))});
    t.pxsNames.push_back(Numbered("Music PXS", i + 1));
  }
  return t;
}

}  // namespace presetfix
