// The fixture's minimal sound set. Every sample is PCM at 48 kHz, made by formula (a small
// generator of our own for the noise), so the same words come out everywhere.
#include <algorithm>
#include <cmath>

#include "soundfix/SoundSet.h"

namespace soundfix {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLoopWords = 1200;  // 11 cycles: 440 Hz at 48 kHz
constexpr int kLoopCycles = 11;

int16_t toWord(double value) {
  const double scaled = std::lround(value * 32767.0);
  return static_cast<int16_t>(std::max(-32767.0, std::min(32767.0, scaled)));
}

// A looped waveform of kLoopCycles cycles in kLoopWords words, rooted at A4 (key 69).
Sample looped(const char* name, double (*shape)(double)) {
  Sample sample{name, {}, 0, false, 69, 0};
  for (int i = 0; i < kLoopWords; ++i) {
    const double phase = std::fmod(static_cast<double>(kLoopCycles) * i / kLoopWords, 1.0);
    sample.pcm.push_back(toWord(0.5 * shape(phase)));
  }
  return sample;
}

double sine(double phase) { return std::sin(2 * kPi * phase); }
double saw(double phase) { return 2 * phase - 1; }
double square(double phase) { return phase < 0.5 ? 1 : -1; }
double triangle(double phase) { return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; }

// A decaying tone burst: frequency in Hz, length in words, decay time constant in words.
Sample burst(const char* name, double hz, int words, double decay) {
  Sample sample{name, {}, 0, true, 60, 0};
  for (int i = 0; i < words; ++i)
    sample.pcm.push_back(toWord(0.7 * std::exp(-i / decay) * std::sin(2 * kPi * hz * i / kSampleRate)));
  return sample;
}

// Decaying noise with some tone: hi-hats and the snare.
Sample noisy(const char* name, int words, double decay, double toneHz, double toneShare) {
  Sample sample{name, {}, 0, true, 60, 0};
  uint32_t state = 0x1234567u;
  for (int i = 0; i < words; ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    const double tone = std::sin(2 * kPi * toneHz * i / kSampleRate);
    sample.pcm.push_back(toWord(0.6 * std::exp(-i / decay) * ((1 - toneShare) * noise + toneShare * tone)));
  }
  return sample;
}

// A crash cymbal: bright noise (white noise less the word before, so the highs lead) that
// decays for a second and fades out over its last tenth. Its key plays it an octave down,
// so half the words carry it (the highs still reach 12 kHz).
Sample crash() {
  constexpr int kWords = 24000;
  constexpr double kDecay = 6000, kFade = kWords / 10.0;
  Sample sample{"Crash", {}, 0, true, 60, 0};
  uint32_t state = 0x7654321u;
  double previous = 0;
  for (int i = 0; i < kWords; ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    const double fade = std::min(1.0, (kWords - i) / kFade);
    sample.pcm.push_back(toWord(0.3 * fade * std::exp(-i / kDecay) * (noise - previous)));
    previous = noise;
  }
  return sample;
}

// A kick: a sine sweeping down from 150 Hz to 50 Hz.
Sample kick() {
  Sample sample{"Kick", {}, 0, true, 60, 0};
  double phase = 0;
  for (int i = 0; i < 4800; ++i) {
    phase += (50 + 100 * std::exp(-i / 600.0)) / kSampleRate;
    sample.pcm.push_back(toWord(0.9 * std::exp(-i / 1500.0) * std::sin(2 * kPi * phase)));
  }
  return sample;
}

// A 20-word cycle (2400 Hz) after a 200-word lead-in; key 98 is 2349 Hz, 37 cents below.
Sample shortLoop() {
  Sample sample{"Short Loop", {}, 200, false, 98, -37};
  for (int i = 0; i < 220; ++i) sample.pcm.push_back(toWord(0.5 * triangle(std::fmod(i / 20.0, 1.0))));
  return sample;
}

Element plain(int multisample, bool user = false) {
  Element e;
  e.wave = e.softWave = Wave{multisample, user};
  return e;
}

}  // namespace

SoundSet minimalSoundSet() {
  SoundSet set;
  // Factory samples 0-4 melodic, 5-10 drums.
  set.factory.samples = {looped("Sine", sine), looped("Saw", saw), looped("Square", square),
                         shortLoop(), burst("One Shot", 440, 4800, 1500),
                         kick(), noisy("Snare", 4800, 1200, 200, 0.3), noisy("Closed Hat", 1440, 250, 0, 0),
                         noisy("Open Hat", 9600, 3000, 0, 0), burst("Click 1.5k", 1500, 480, 120),
                         burst("Click 2.5k", 2500, 480, 120), noisy("Pedal Hat", 2400, 500, 0, 0),
                         crash()};
  for (int i = 0; i < 5; ++i) set.factory.multisamples.push_back(Multisample{{Zone{i, 127, 127}}});
  set.factory.drumSamples = {{5, 0}, {6, 1}, {7, 2}, {8, 2}, {9, -1}, {10, -1}, {11, 2}, {12, 3}};
  enum { kKick, kSnare, kClosedHat, kOpenHat, kClickLow, kClickHigh, kPedalHat, kCrash };

  Element octave = plain(0);
  octave.octave = 1;
  Element detuned = plain(1);
  detuned.fineCents = -7;
  Element split = plain(1);
  split.softWave = Wave{0, false};
  split.velocitySplit = 64;
  set.programs = {{"Sine", 0, 0, {plain(0)}},       {"Sine Octave", 0, 1, {octave}},
                  {"Saw", 1, 0, {plain(1)}},        {"Square", 2, 0, {plain(2)}},
                  {"Short Loop", 3, 0, {plain(3)}}, {"One Shot", 4, 0, {plain(4)}},
                  {"Two Elements", 5, 0, {plain(0), detuned}},
                  {"Vel Split", 6, 0, {split}}};

  // Kit 0 on the General MIDI keys the styles play: key 35 borrows the kick of key 36, the
  // three hi-hats cut each other (group 1), the crash rings out. The metronome takes its
  // low and high click from kit 64 and its other sounds from keys 37 (the side stick, a
  // short knock), 40 (a click) and 42 (the closed hi-hat) of kit 0.
  DrumKey borrowed{35, 0, false, 0, 0};
  set.kits = {{"Fixture Kit", 0,
               {borrowed, {36, kKick}, {37, kClickLow}, {38, kSnare}, {40, kClickHigh},
                {42, kClosedHat, false, 1}, {44, kPedalHat, false, 1}, {46, kOpenHat, false, 1},
                {49, kCrash, false, 0, -1, -12}}},
              {"Click Kit", 64, {{35, kClickLow}, {37, kClickHigh}}}};

  set.user.samples = {looped("User Triangle", triangle), burst("User Blip", 1000, 960, 300)};
  set.user.multisamples = {Multisample{{Zone{0, 127, 127}}}, Multisample{{Zone{1, 127, 127}}}};
  set.user.drumSamples = {{1, 3}};
  set.userBank1 = {{"User Tri", 0, 0, {plain(0, true)}}, {"User Blip", 1, 0, {plain(1, true)}}};
  set.userBank2 = {{"User Layer", 0, 0, {plain(0, true), plain(0)}}};
  set.userDrumBank = {{"User Kit", 0, {{36, 0, true}, {38, kSnare}}}};
  return set;
}

SoundSet demoSoundSet() {
  SoundSet set = minimalSoundSet();
  enum { kSine = 0, kSaw = 1, kOneShot = 4 };  // factory multisamples
  Element bell = plain(kOneShot);
  bell.octave = 1;
  Element drawbar = plain(kSine);
  drawbar.octave = 1;
  // The programs the demo presets give their parts (tools/presetfix): the keyboard sets'
  // uppers 0, 8 and 16 and their lower 32, the styles' bass 33.
  set.programs.insert(set.programs.end(), {{"Celesta", 8, 0, {bell}},
                                           {"Organ", 16, 0, {plain(kSine), drawbar}},
                                           {"Upright Bass", 32, 0, {plain(kSine), plain(kOneShot)}},
                                           {"Finger Bass", 33, 0, {plain(kSaw)}}});
  return set;
}

}  // namespace soundfix
