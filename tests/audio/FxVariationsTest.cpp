// Effect variations: the file and its damaged forms, the list, selection with the saved
// default, packed-setting decoding, effect groups applied to a slot pair, and each of the demo
// board's variations heard through the processor.
#include "audio/fx/FxVariations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/fx/CFx.h"
#include "audio/fx/FxEffectGroup.h"
#include "fxfix/FxVariationFile.h"
#include "tests/audio/FxMeasureKit.h"
#include "tests/audio/FxProcessorKit.h"
#include "tests/audio/FxSpectrumKit.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace audio;

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "fxvar_" + std::to_string(getpid()) + "_" + name;
}

SFxOptions NoBoard() {
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  return o;
}

class FxVariationFile : public testing::Test {
 protected:
  FxVariationFile() : fx(Quiet()) {}
  static SFxOptions Quiet() {
    testing::internal::CaptureStdout();
    SFxOptions o = NoBoard();
    return o;
  }
  void SetUp() override { testing::internal::GetCapturedStdout(); }
  void TearDown() override {
    for (const std::string& p : files) std::remove(p.c_str());
  }
  // Loads the file into a fresh list; returns what the loader printed.
  std::string Load(const fxfix::CFxVariationFile& file) {
    const std::string path = TempPath(std::to_string(files.size()) + ".bin");
    files.push_back(path);
    EXPECT_TRUE(file.WriteFile(path));
    return LoadPath(path);
  }
  std::string LoadPath(const std::string& path) {
    list.reset(new CFxVariations(fx));
    list->pushDefaultEffectVariation();
    testing::internal::CaptureStdout();
    list->loadEffectVariationFile(path);
    return testing::internal::GetCapturedStdout();
  }
  static fxfix::CFxVariationFile Demo() {
    fxfix::CFxVariationFile f;
    f.variations = fxfix::DemoVariations();
    return f;
  }

  CFx fx;
  std::unique_ptr<CFxVariations> list;
  std::vector<std::string> files;
};

TEST_F(FxVariationFile, DemoFileListsItsNames) {
  ASSERT_EQ(40u, fxfix::DemoVariations().size());
  EXPECT_EQ("", Load(Demo()));
  EXPECT_EQ(41, list->getEffectVariationCount());
  const struct { int slot; int index; const char* name; } kCases[] = {
      {0, 0, "\" No Effect \""}, {0, 1, "Hall 1"}, {3, 10, "Chorus 1"},
      {0, 23, "Tempo Stereo Delay"},  // all 18 bytes, terminated
      {0, 40, "Chorus Default"},      {0, 41, "!!ERROR!!"}, {0, -2, "!!ERROR!!"},
      {4, 1, "!!ERROR!!"},            {-1, 1, "!!ERROR!!"}};
  for (const auto& c : kCases)
    EXPECT_STREQ(c.name, list->getEffectVariationName(c.slot, c.index)) << c.index;
  EXPECT_EQ(52, list->entry(1).effectNumber);
  EXPECT_EQ(0x80, list->entry(39).flags);
  EXPECT_EQ(40, list->entry(1).packed.bytes[0]);
  EXPECT_EQ(52, list->entry(1).packed.effectNumber);
}

TEST_F(FxVariationFile, InvalidOrMissingFilesKeepOnlyTheBuiltIns) {
  fxfix::CFxVariationFile zero = Demo();
  zero.version = 0;
  for (const std::string& out : {Load(zero), LoadPath(TempPath("missing.bin"))}) {
    EXPECT_EQ("=====Error Effect variation data version=====\n", out);
    EXPECT_EQ(0, list->getEffectVariationCount());
    EXPECT_EQ(2u, list->entryCount());
    EXPECT_STREQ("!!ERROR!!", list->selectEffectVariation(0, 0));
    EXPECT_STREQ(" Default ", list->selectEffectVariation(0, -1));
  }
}

// Damaged files load the whole records present in both chunks and report the rest.
TEST_F(FxVariationFile, DamagedFilesLoadWhatIsWhole) {
  const std::size_t kNameEnd = 12 + 8 + 40 * 20;  // "epvd" chunk, "name" chunk
  const struct {
    const char* what;
    int64_t nameLength, dataLength;
    uint32_t dataMissing;
    int64_t truncateAt;
    int count;
    const char* report;
  } kCases[] = {
      {"data short of three records", -1, -1, 3, -1, 38, "3 of 40 variation(s) not loaded"},
      {"name length below its header", 4, -1, 0, -1, 1, ""},
      {"name length past the file", 100000, -1, 0, -1, 1, "not loaded"},
      {"data length past the file", -1, 100000, 0, -1, 41, ""},
      {"cut inside the data", -1, -1, 0, int64_t(kNameEnd + 8 + 17 * 10 + 5), 11,
       "holds 10 of its 40 record(s)"},
      {"cut inside the names", -1, -1, 0, int64_t(12 + 8 + 20 * 7 + 3), 1,
       "holds 7 of its 40 record(s)"},
  };
  for (const auto& c : kCases) {
    fxfix::CFxVariationFile f = Demo();
    f.nameLengthOverride = c.nameLength;
    f.dataLengthOverride = c.dataLength;
    f.dataRecordsMissing = c.dataMissing;
    f.truncateAt = c.truncateAt;
    const std::string out = Load(f);
    EXPECT_EQ(c.count, list->getEffectVariationCount()) << c.what << "\n" << out;
    EXPECT_NE(std::string::npos, out.find(c.report)) << c.what << "\n" << out;
    for (int i = 1; i < c.count; ++i)
      ASSERT_STREQ(fxfix::DemoVariations()[std::size_t(i - 1)].name.c_str(),
                   list->getEffectVariationName(0, i)) << c.what;
  }
}

TEST_F(FxVariationFile, CountStopsAtSixteenBits) {
  fxfix::CFxVariationFile f;
  f.variations.resize(70000, fxfix::DemoVariations()[0]);
  const std::string out = Load(f);
  EXPECT_EQ(65535, list->getEffectVariationCount());
  EXPECT_NE(std::string::npos, out.find("4466 of 70000 variation(s) not loaded")) << out;
}

// A board folder holding the demo variation file, made once for the process.
std::string DemoBoard() {
  static const test::TempFolder s_oBoard("m52600-fxvar");
  static const std::string s_sRoot = [] {
    const std::string& r = s_oBoard.path();
    for (const std::string& d : {r + "/home", r + "/home/root", r + "/home/root/tmp"}) mkdir(d.c_str(), 0755);
    fxfix::CFxVariationFile f;
    f.variations = fxfix::DemoVariations();
    EXPECT_TRUE(f.WriteFile(r + "/home/root/tmp/TM-62_FxProgVariation.bin"));
    return r;
  }();
  return s_sRoot;
}

SFxOptions OnDemoBoard() {
  SFxOptions o;
  o.boardRoot = DemoBoard();
  return o;
}

TEST(FxVariationBoard, ProcessorReadsTheBoardsPresetFolder) {
  CFx fx(OnDemoBoard());
  EXPECT_EQ(41, fx.variations().getEffectVariationCount());
  EXPECT_STREQ("Hall 1", fx.variations().getEffectVariationName(0, 1));
}

class FxSelection : public testing::Test {
 protected:
  FxSelection() : fx(OnDemoBoard()), list(&fx.variations()) { buses.run(fx); }
  void settle() {
    for (int i = 0; i < 12; ++i) buses.run(fx);
  }
  CFx fx;
  CFxVariations* list;
  fxtest::Buses buses;
};

TEST_F(FxSelection, EntryZeroIsThru) {
  EXPECT_STREQ("\" No Effect \"", list->selectEffectVariation(1, 0));
  settle();
  EXPECT_EQ(fx.dsp(1, kFxDspThru), fx.activeDsp(1));
  EXPECT_TRUE(fx.usesDefaults(1));
  EXPECT_EQ(100, fx.program(1).effectNumber);
  EXPECT_EQ(0, list->getSelectedEffectVariation(1));
  EXPECT_EQ(1, list->staging(1).useDefaults);
}

TEST_F(FxSelection, MinusOneRestoresTheSettingBeforeTheFirstSelection) {
  SEffectSlotSetting& s = list->staging(0);
  s.useDefaults = 0;
  s.packed.effectNumber = 44;
  s.packed.bytes[3] = 77;
  const SEffectSlotSetting before = s;
  EXPECT_STREQ("Stage", list->selectEffectVariation(0, 5));
  EXPECT_STREQ("Room ER", list->selectEffectVariation(0, 8));
  EXPECT_EQ(8, list->getSelectedEffectVariation(0));
  EXPECT_EQ(57, list->staging(0).packed.effectNumber);
  EXPECT_STREQ(" Default ", list->selectEffectVariation(0, -1));
  EXPECT_EQ(0, std::memcmp(&before, &list->staging(0), sizeof before));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(0));
  settle();
  EXPECT_EQ(44, fx.program(0).effectNumber);
  EXPECT_EQ(fx.dsp(0, getFxDspIndex(44)), fx.activeDsp(0));
  // The restored packed setting is converted by its class's table, not replaced by defaults.
  EXPECT_FALSE(fx.usesDefaults(0));
  // Bad indices change nothing.
  EXPECT_STREQ("!!ERROR!!", list->selectEffectVariation(0, 41));
  EXPECT_STREQ("!!ERROR!!", list->selectEffectVariation(7, 1));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(0));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(9));
}

// The demo reverbs decode through their classes' tables as their names say: a time of their
// own, the dry/wet share heard, the trim at 0 dB.
TEST_F(FxSelection, DemoReverbsSoundAsTheirNamesSay) {
  const struct { int index; const char* name; float seconds, maxSeconds, dryWet; } kReverbs[] = {
      {1, "Hall 1", 4.0f, 10, 0.7f}, {2, "Hall 2", 6.0f, 10, 0.6f}, {3, "Room 1", 2.0f, 10, 0.5f},
      {4, "Room 2", 3.0f, 10, 0.5f}, {5, "Stage", 3.5f, 10, 0.55f}, {6, "Plate", 4.5f, 10, 0.6f},
      {7, "Hall ER", 2.5f, 3, 0.6f}, {8, "Room ER", 1.2f, 3, 0.5f}};
  for (const auto& r : kReverbs) {
    EXPECT_STREQ(r.name, list->selectEffectVariation(2, r.index));
    settle();
    const SFxProgram& p = fx.program(2);
    // The time row maps tenths of a second onto 0.1 s .. the class's longest time.
    EXPECT_NEAR(0.1f + p.values[32] * (r.maxSeconds - 0.1f), r.seconds, 0.12f) << r.name;
    EXPECT_FLOAT_EQ(r.dryWet, p.values[1]) << r.name << ": the dry/wet share";
    EXPECT_FLOAT_EQ(1.0f, p.values[r.index >= 7 ? 38 : 36]) << r.name << ": the EQ trim at 0 dB";
  }
}

// The demo variations as a listener hears them -------------------------------------------

// Each variation is read from the demo board's file by the processor's loader, selected into
// slot 0 of a processor of its own and heard on the main bus with nothing else sounding. The
// slot's level lanes keep their work-buffer image of 0.777778 (a program does not set IDs 2
// and 3) and the main mix takes 0.995 of the sum: an effect at unity gain is heard at this
// level.
const double kUnityDb = fxtest::Db(0.777778 * 0.777778 * 0.995);
constexpr double kFs = 32000.0;

class CDemoSlot {
 public:
  explicit CDemoSlot(int index) : m_fx(OnDemoBoard()) {
    audio::flushDenormalsOnThisThread();
    m_buses.run(m_fx);
    m_name = m_fx.variations().selectEffectVariation(0, index);
    run(std::vector<float>(size_t(0.1 * kFs), 0.0f));  // the fade, the switch, the fade-in
  }
  const std::string& name() const { return m_name; }

  // The main pair while the input plays into slot 0's send.
  fxtest::Stereo run(const std::vector<float>& in) {
    fxtest::Stereo out;
    out.left.reserve(in.size());
    out.right.reserve(in.size());
    for (size_t at = 0; at < in.size(); at += kFxBlockFrames) {
      m_buses.clear();
      for (int i = 0; i < kFxBlockFrames; ++i) m_buses.data[0][i] = at + i < in.size() ? in[at + i] : 0.0f;
      m_buses.run(m_fx);
      for (size_t i = 0; i < size_t(kFxBlockFrames) && at + i < in.size(); ++i) {
        out.left.push_back(m_buses.data[4][i]);
        out.right.push_back(m_buses.data[5][i]);
      }
    }
    return out;
  }

 private:
  CFx m_fx;
  fxtest::Buses m_buses;
  std::string m_name;
};

std::vector<float> Impulse(double seconds) {
  std::vector<float> x(size_t(seconds * kFs), 0.0f);
  x[0] = 0.5f;
  return x;
}

std::vector<float> Sine(double f, double amplitude, double seconds) {
  return fxtest::Sine(f, amplitude, size_t(seconds * kFs));
}

double RmsDb(const std::vector<float>& x, size_t from) {
  return fxtest::Db(fxtest::Rms(x, from, x.size() - from));
}

std::vector<float> Mono(const fxtest::Stereo& s) {
  std::vector<float> m(s.left.size());
  for (size_t i = 0; i < m.size(); ++i) m[i] = s.left[i] + s.right[i];
  return m;
}

// Steady noise: the return's level on each side against the send's over the second of two,
// relative to unity on the main bus (dB).
struct SLevels {
  double left, right;
};
SLevels NoiseLevels(CDemoSlot& slot) {
  fxtest::Noise noise(0x5eed5eedu);
  std::vector<float> in(size_t(2 * kFs));
  for (float& x : in) x = 0.25f * noise.sample();
  const fxtest::Stereo out = slot.run(in);
  const size_t from = size_t(kFs);
  const double input = RmsDb(in, from);
  return {RmsDb(out.left, from) - input - kUnityDb, RmsDb(out.right, from) - input - kUnityDb};
}

// The reverberation time (s) of the impulse response around 1 kHz, both sides averaged.
double ReverbSeconds(CDemoSlot& slot, double expected) {
  const fxtest::Stereo h = slot.run(Impulse(1.2 * expected + 0.5));
  double sum = 0.0;
  for (const std::vector<float>* side : {&h.left, &h.right})
    sum += fxmeasure::T30(fxmeasure::BandPass(*side, 1000.0, 1.4, kFs), kFs).rt60;
  return sum / 2;
}

// When the reflections of an impulse are over (ms): what comes after is 20 dB below the whole.
double ReflectionsEndMs(CDemoSlot& slot) {
  const std::vector<double> edc = fxmeasure::EdcDb(Mono(slot.run(Impulse(0.5))));
  size_t i = 0;
  while (i < edc.size() && edc[i] > -20.0) ++i;
  return 1000.0 * double(i) / kFs;
}

// The echoes of an impulse on both sides together: the loudest after the first 20 ms lies
// within 3 ms of one of the times (in order), and each holds an echo of at least a tenth of it.
void ExpectEchoes(CDemoSlot& slot, const std::vector<double>& ms) {
  const std::vector<float> h = Mono(slot.run(Impulse(ms.back() / 1000.0 + 0.1)));
  const auto At = [&](double t) {
    return h.begin() + long(std::min(double(h.size()), std::max(0.0, t * kFs / 1000.0)));
  };
  const auto Louder = [](float a, float b) { return std::fabs(a) < std::fabs(b); };
  const auto loudest = std::max_element(At(20.0), h.end(), Louder);
  const double loudestMs = 1000.0 * double(loudest - h.begin()) / kFs;
  double nearest = 1e9;
  for (double t : ms) nearest = std::min(nearest, std::fabs(t - loudestMs));
  EXPECT_LT(nearest, 3.0) << "the loudest echo comes at " << loudestMs << " ms";
  for (double t : ms)
    EXPECT_GT(std::fabs(*std::max_element(At(t - 3.0), At(t + 3.0), Louder)), 0.1f * std::fabs(*loudest))
        << "an echo at " << t << " ms";
}

// A 1 kHz sine through the effect, demodulated on the left return at every block over six
// seconds: the share of its energy the effect moves off 1 kHz into sidebands, and the rate
// (Hz) at which the demodulated return repeats itself (0 when it does not).
struct SModulation {
  double sidebandShare, rateHz;
};
SModulation Modulation(CDemoSlot& slot) {
  const size_t settle = size_t(kFs), n = size_t(6 * kFs);
  const fxtest::Stereo out = slot.run(fxmeasure::Sine1k(settle + n, 0.25));
  std::vector<std::complex<double>> z;
  for (size_t k = settle; k + 16 < settle + n; k += kFxBlockFrames)
    z.push_back(fxmeasure::Demodulate1k(out.left, k));
  std::complex<double> mean;
  double power = 0.0;
  for (const std::complex<double>& v : z) {
    mean += v / double(z.size());
    power += std::norm(v) / double(z.size());
  }
  const double spread = power - std::norm(mean);
  // The period: the first lag past 0.1 s at which z comes back to within 5 % of its spread.
  const size_t half = z.size() / 2;
  std::vector<double> distance(half, 1.0);
  for (size_t lag = 1; lag < half; ++lag) {
    double d = 0.0;
    for (size_t k = 0; k < half; ++k) d += std::norm(z[k + lag] - z[k]);
    distance[lag] = d / double(half) / (2.0 * spread);
  }
  for (size_t lag = size_t(0.1 * kFs / kFxBlockFrames); lag + 1 < half; ++lag)
    if (distance[lag] < 0.05 && distance[lag] <= distance[lag - 1] && distance[lag] <= distance[lag + 1])
      return {spread / power, kFs / double(lag * kFxBlockFrames)};
  return {spread / power, 0.0};
}

// The shift (cents) of the strongest partial above 1 kHz in the return of a 1 kHz sine.
double ShiftCents(CDemoSlot& slot) {
  const fxtest::Stereo out = slot.run(Sine(1000.0, 0.25, 1.5));
  const size_t from = size_t(0.5 * kFs), n = size_t(kFs);
  double bestF = 0.0, best = 0.0;
  const auto Try = [&](double f) {
    const double level = std::abs(fxtest::Bin(out.left, from, n, f));
    if (level > best) best = level, bestF = f;
  };
  for (double f = 1003.0; f < 1060.0; f += 0.5) Try(f);
  const double coarse = bestF;
  for (double f = coarse - 0.5; f < coarse + 0.5; f += 0.05) Try(f);
  return 1200.0 * std::log2(bestF / 1000.0);
}

// The gain (dB) at f of a low sine, relative to unity on the main bus.
double GainDb(CDemoSlot& slot, double f) {
  const std::vector<float> in = Sine(f, 0.05, 0.5);
  const fxtest::Stereo out = slot.run(in);
  const size_t from = size_t(0.2 * kFs), n = 8192;
  return fxtest::Db(std::abs(fxtest::Bin(out.left, from, n, f) / fxtest::Bin(in, from, n, f))) - kUnityDb;
}

// How much of the 36 dB between a 1 kHz sine at -36 dB and one at 0 dB full scale is gone (dB).
double CompressionDb(CDemoSlot& slot) {
  const size_t from = size_t(0.5 * kFs);
  const double quiet = RmsDb(slot.run(Sine(1000.0, 0.0158, 1.0)).left, from);
  const double loud = RmsDb(slot.run(Sine(1000.0, 1.0, 1.0)).left, from);
  return 36.0 - (loud - quiet);
}

// The third harmonic of a 500 Hz sine at -12 dB full scale against its fundamental (dB).
double ThirdHarmonicDb(CDemoSlot& slot) {
  const fxtest::Stereo out = slot.run(Sine(500.0, 0.25, 0.6));
  const size_t from = size_t(0.2 * kFs), n = 8192;
  return fxtest::Db(std::abs(fxtest::Bin(out.left, from, n, 1500.0)) /
                    std::abs(fxtest::Bin(out.left, from, n, 500.0)));
}

// What each variation is heard for, and what `expected` of its row is.
enum class EHeard {
  ReverbTime,   // the reverberation time (s), within 10 %
  Reflections,  // when the early reflections are over (ms), within 15 %
  Echoes,       // echoes at `echoesMs`
  Modulation,   // sidebands of at least 30 % of the return, repeating at `expected` Hz (0: any)
  Shift,        // the shifted partial (cents), within 1.5
  BandGain,     // the gain (dB) at `at` Hz, within 1
  Compression,  // at least `expected` dB of the 36 dB range gone
  Distortion,   // the third harmonic at least `expected` dB against the fundamental
};

struct SDemoCase {
  int index;
  const char* name;
  EHeard heard;
  double expected = 0.0;
  double at = 0.0;
  std::array<double, 4> echoesMs = {};  // in order; 0: none
};

void PrintTo(const SDemoCase& c, std::ostream* out) { *out << c.index << " " << c.name; }

const std::vector<SDemoCase>& DemoCases() {
  using E = EHeard;
  static const std::vector<SDemoCase> cases = {
      {1, "Hall 1", E::ReverbTime, 4.0},
      {2, "Hall 2", E::ReverbTime, 6.0},
      {3, "Room 1", E::ReverbTime, 2.0},
      {4, "Room 2", E::ReverbTime, 3.0},
      {5, "Stage", E::ReverbTime, 3.5},
      {6, "Plate", E::ReverbTime, 4.5},
      {7, "Hall ER", E::ReverbTime, 2.5},
      {8, "Room ER", E::ReverbTime, 1.2},
      {9, "Early Reflection", E::Reflections, 90.0},  // 10 ms pre-delay, 80 ms of reflections
      {10, "Chorus 1", E::Modulation, 0.6},
      {11, "Chorus 2", E::Modulation, 0.9},
      {12, "Split Chorus", E::Modulation, 0.8},
      {13, "4-Tap Chorus", E::Modulation, 0.6},
      {14, "Ensemble", E::Modulation, 0.0},  // two LFOs, 0.2 and 4.7 Hz
      {15, "Flanger", E::Modulation, 0.4},
      {16, "Phaser", E::Modulation, 0.5},
      {17, "Pitch Shift", E::Shift, 10.0},
      {18, "Rotary", E::Modulation, 0.0},  // horn and rotor turning at their own speeds
      {19, "L/C/R Delay", E::Echoes, 0, 0, {250, 375, 500, 1000}},
      {20, "Stereo Delay", E::Echoes, 0, 0, {300, 400, 600, 800}},
      {21, "Two-Tap Delay", E::Echoes, 0, 0, {250, 500, 1000}},
      {22, "Tempo Delay", E::Echoes, 0, 0, {250, 375, 500, 1000}},  // at the tempo of 120
      {23, "Tempo Stereo Delay", E::Echoes, 0, 0, {375, 500, 750, 1000}},
      {24, "Amp Clean", E::BandGain, 3.2, 2000},  // the amp types' own voicings
      {25, "Amp Crunch", E::BandGain, 0.7, 2000},
      {26, "Compressor", E::Compression, 12.0},
      {27, "Limiter", E::Compression, 6.0},
      {28, "Overdrive", E::Distortion, -25.0},
      {29, "Param EQ", E::BandGain, 4.0, 3000},
      {30, "Graphic EQ", E::BandGain, -3.0, 1000},
      {31, "Exciter", E::BandGain, 5.0, 8000},
      {32, "EQ+Chorus", E::Modulation, 0.6},
      {33, "Comp+Amp", E::Compression, 12.0},
      {34, "Comp+Drive", E::Distortion, -25.0},
      {35, "Comp+Delay", E::Echoes, 0, 0, {250, 500, 1000}},
      {36, "Drive+Amp", E::Distortion, -25.0},
      {37, "Drive+Chorus", E::Modulation, 0.6},
      {38, "Drive+Delay", E::Echoes, 0, 0, {148, 299, 598}},
      {39, "Reverb Default", E::ReverbTime, 3.0},  // the class's defaults
      {40, "Chorus Default", E::Modulation, 1.0},
  };
  return cases;
}

TEST(FxDemoVariations, TheTableHoldsEveryVariationOfTheFile) {
  const std::vector<fxfix::SVariation> file = fxfix::DemoVariations();
  ASSERT_EQ(file.size(), DemoCases().size());
  for (size_t i = 0; i < file.size(); ++i) {
    EXPECT_EQ(int(i + 1), DemoCases()[i].index);
    EXPECT_EQ(file[i].name, DemoCases()[i].name);
  }
}

class FxDemoVariation : public testing::TestWithParam<SDemoCase> {};

// Every variation is heard at a sensible level, centred, and doing what its name says.
TEST_P(FxDemoVariation, SoundsAsItsNameSays) {
  const SDemoCase& c = GetParam();
  CDemoSlot levels(c.index), slot(c.index);
  ASSERT_EQ(c.name, slot.name());
  const SLevels l = NoiseLevels(levels);
  EXPECT_GT(std::min(l.left, l.right), -8.0) << "dB against unity";
  EXPECT_LT(std::max(l.left, l.right), 4.0) << "dB against unity";
  EXPECT_LT(std::fabs(l.left - l.right), 1.0) << "left and right, dB";
  switch (c.heard) {
    case EHeard::ReverbTime:
      EXPECT_NEAR(c.expected, ReverbSeconds(slot, c.expected), 0.1 * c.expected) << "s";
      break;
    case EHeard::Reflections:
      EXPECT_NEAR(c.expected, ReflectionsEndMs(slot), 0.15 * c.expected) << "ms";
      break;
    case EHeard::Echoes:
      ExpectEchoes(slot, std::vector<double>(c.echoesMs.begin(),
                                             std::find(c.echoesMs.begin(), c.echoesMs.end(), 0.0)));
      break;
    case EHeard::Modulation: {
      const SModulation m = Modulation(slot);
      EXPECT_GT(m.sidebandShare, 0.3);
      if (c.expected > 0.0) {
        EXPECT_NEAR(c.expected, m.rateHz, 0.05 * c.expected) << "Hz";
      }
      break;
    }
    case EHeard::Shift:
      EXPECT_NEAR(c.expected, ShiftCents(slot), 1.5) << "cents";
      break;
    case EHeard::BandGain:
      EXPECT_NEAR(c.expected, GainDb(slot, c.at), 1.0) << "dB at " << c.at << " Hz";
      break;
    case EHeard::Compression:
      EXPECT_GT(CompressionDb(slot), c.expected) << "dB";
      break;
    case EHeard::Distortion:
      EXPECT_GT(ThirdHarmonicDb(slot), c.expected) << "dB";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Demo, FxDemoVariation, testing::ValuesIn(DemoCases()),
                         [](const testing::TestParamInfo<SDemoCase>& info) {
                           std::string name = std::to_string(info.param.index) + "_";
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(FxSelection, TypeChangesClearTheSelection) {
  list->selectEffectVariation(2, 3);
  EXPECT_EQ(3, list->getSelectedEffectVariation(2));
  fx.setEffectType(2, 16, 1);
  EXPECT_EQ(-1, list->getSelectedEffectVariation(2));
}

TEST_F(FxSelection, EffectGroupSetsAPair) {
  SEffectGroup g{};
  g.bytes[0] = 0x80;  // first slot: defaults
  g.bytes[1] = 16;
  g.bytes[18] = 0;
  g.bytes[19] = 52;
  g.bytes[20] = 9;
  g.bytes[37] = 0x80 | 64;
  list->selectEffectVariation(2, 4);
  applyEffectGroup(fx, 1, g);
  settle();
  EXPECT_EQ(16, fx.program(2).effectNumber);
  EXPECT_EQ(52, fx.program(3).effectNumber);
  EXPECT_TRUE(fx.usesDefaults(2));
  EXPECT_FALSE(fx.usesDefaults(3));  // 52 decodes its packed setting with its table
  EXPECT_EQ(0.25f, fx.chainLevel(2));
  EXPECT_EQ(-1, list->getSelectedEffectVariation(2));
  EXPECT_EQ(0, std::memcmp(&list->staging(3), &list->savedDefault(3), sizeof(SEffectSlotSetting)));
  EXPECT_EQ(9, list->savedDefault(3).packed.bytes[0]);
  EXPECT_EQ(0, list->staging(3).useDefaults);
  applyEffectGroup(fx, 2, g);  // no such pair
  applyEffectGroup(fx, -1, g);
}

TEST(FxConvParam, RowsDecodeAsTheirKindsSay) {
  const SFxConvRow kRows[] = {
      {kConvByte, 0, 0xFF, 0, 128, 100, 0.005f, 40, "signed amount"},
      {kConvInverseByte, 1, 0xFF, 0, 0, 0, 0.01f, 41, "inverse"},
      {kConvWord, 2, 0x0FFF, 0, 0, 0, 1.0f, 42, "word"},
      {kConvTriple, 4, 0xFFFF00, 8, 0, 0, 1.0f, 43, "triple"},
      {kConvFlag, 7, 0x04, 0, 0, 0, 1.0f, 44, "flag"},
      {kConvPlaceholder, 0, 0, 0, 0, 0, 0.0f, 255, "placeholder"},
      {kConvByte, 8, 0xF0, 4, 0, 0, 1.0f / 28, 16, "source"},
  };
  uint8_t d[16] = {0xC8, 30, 0x12, 0x34, 0xAB, 0xCD, 0xEF, 0x04, 0x90};
  float program[64] = {};
  uint64_t written = 0;
  EXPECT_EQ(0, convParamAll(kRows, 7, d, program, &written));
  EXPECT_NEAR(0.22f, program[40], 1e-6);  // (200 - 256 + 100) x 0.005
  EXPECT_NEAR(0.7f, program[41], 1e-6);   // (100 - 30) x 0.01
  EXPECT_EQ(float(0x0234), program[42]);
  EXPECT_EQ(float(0xABCD), program[43]);
  EXPECT_EQ(1.0f, program[44]);
  EXPECT_FLOAT_EQ(9.0f / 28, program[16]);
  EXPECT_EQ((uint64_t(0x1F) << 40) | (uint64_t(1) << 16), written);
}

TEST(FxConvParam, BadRowsStopAndAreReportedOffTheDecodingThread) {
  const struct { SFxConvRow row; } kBad[] = {
      {{9, 0, 0xFF, 0, 0, 0, 1.0f, 40, "unknown kind"}},
      {{kConvWord, 15, 0xFFFF, 0, 0, 0, 1.0f, 40, "past the 16 bytes"}},
      {{kConvByte, 0, 0xFF, 0, 0, 0, 1.0f, 64, "ID outside the program"}},
      {{kConvByte, 0, 0xFF, 40, 0, 0, 1.0f, 40, "shift too wide"}},
      {{kConvByte, 0, 0xFF, 0, 0, -32768, 1.0f, 40, "the error value"}},
  };
  uint8_t d[16] = {};
  for (const auto& c : kBad) {
    const SFxConvRow rows[2] = {{kConvByte, 0, 0xFF, 0, 0, 5, 0.1f, 33, "fine"}, c.row};
    float program[64] = {};
    const uint32_t before = fxConversionErrors();
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, convParamAll(rows, 2, d, program)) << c.row.name;
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "the decoder does not print";
    EXPECT_EQ(before + 1, fxConversionErrors());
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, printFxConversionErrors());
    EXPECT_EQ("convParamAll error : index : 1, list Num. : 2\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, printFxConversionErrors()) << "printed once";
    EXPECT_FLOAT_EQ(0.5f, program[33]) << "values before the bad row stay";
  }
  // Several errors between two drains: the last in full, the others counted.
  const SFxConvRow bad[1] = {kBad[0].row};
  float program[64] = {};
  convParamAll(bad, 1, d, program);
  convParamAll(bad, 1, d, program);
  testing::internal::CaptureStdout();
  EXPECT_EQ(2, printFxConversionErrors());
  EXPECT_EQ("[FX] 1 earlier convParamAll error(s)\nconvParamAll error : index : 0, list Num. : 1\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
