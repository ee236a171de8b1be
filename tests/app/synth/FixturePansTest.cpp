// The pans of the demo board's preset files (tools/presetfix) as a listener hears them: the
// style performance read back by the instrument's loader, each part set up from its record as
// the style selection does it, and one note of each part rendered on its own through the
// tone generator, the effects processor and the engine block of the board's sound set. A part
// whose pan byte is 64 sounds in the middle (left and right within 1 dB), the others on
// their side; every part sounds on the dry main bus.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/synth/SynthApi.h"
#include "audio/AudioEngine.h"
#include "fxfix/FxVariationFile.h"
#include "presetfix/DemoPresets.h"
#include "soundfix/SoundSet.h"
#include "tests/app/synth/SynthKit.h"

namespace {

// A board folder with the sound set and the effect variations mkpresetfix's neighbours write.
class BoardFolder {
 public:
  BoardFolder() {
    char szTemplate[] = "/tmp/m52600-pansXXXXXX";
    EXPECT_NE(nullptr, mkdtemp(szTemplate));
    m_sRoot = szTemplate;
    std::filesystem::create_directories(presets());
    for (const auto& [sName, vBytes] : soundfix::writeSoundFiles(soundfix::minimalSoundSet()))
      EXPECT_TRUE(presetfix::WriteBytes(presets() + "/" + sName, vBytes)) << sName;
    fxfix::CFxVariationFile tFx;
    tFx.variations = fxfix::DemoVariations();
    EXPECT_TRUE(tFx.WriteFile(presets() + "/TM-62_FxProgVariation.bin"));
  }
  ~BoardFolder() { std::filesystem::remove_all(m_sRoot); }
  const std::string& root() const { return m_sRoot; }
  std::string presets() const { return m_sRoot + "/home/root/tmp"; }

 private:
  std::string m_sRoot;
};

double Db(double dRms) { return 20.0 * std::log10(std::max(dRms, 1e-12)); }

// One note of the part: its left and right levels in dB (full scale 2^23) over its first
// 150 ms (drums and the "One Shot" die away soon after).
struct SLevels {
  double dLeft, dRight;
};
SLevels RenderNote(audio::CAudioEngine& roEngine, int nPart, int nKey) {
  tonegen::CToneGenerator& rt = roEngine.toneGenerator();
  const int nChannel = rt.receiveChannel[api::midi::getTrackNumber(nPart)];
  audio::SStereoBuffer tBuffer;
  const auto Render = [&](int nBlocks, double* pdLeft, double* pdRight) {
    for (int b = 0; b < nBlocks; ++b) {
      roEngine.renderEngineBlock(tBuffer.block());
      for (int i = 0; i < audio::kPeriodFrames && pdLeft; ++i) {
        *pdLeft += double(tBuffer.left[i]) * tBuffer.left[i];
        *pdRight += double(tBuffer.right[i]) * tBuffer.right[i];
      }
    }
  };
  Render(8, nullptr, nullptr);  // the part's set-up executes
  rt.putMidiMessage(0x90, nChannel, uint8_t(nKey), 100, 0);
  double dLeft = 0, dRight = 0;
  const int nBlocks = 103;
  Render(nBlocks, &dLeft, &dRight);
  rt.putMidiMessage(0x80, nChannel, uint8_t(nKey), 0, 0);
  rt.putMidiMessage(0xB0, nChannel, 120, 0, 0);
  Render(40, nullptr, nullptr);
  const double dFrames = double(nBlocks) * audio::kPeriodFrames, dFull = 8388608.0;
  return {Db(std::sqrt(dLeft / dFrames) / dFull), Db(std::sqrt(dRight / dFrames) / dFull)};
}

TEST(FixturePans, EveryPartOfTheDemoPerformancesSoundsWhereItsPanPutsIt) {
  BoardFolder oBoard;
  synthkit::installRecordingSeams();
  resetAppState();
  const std::string sStyles = oBoard.presets() + "/TM-62_StylePerformanceAll.bin";
  const std::string sExtra = oBoard.presets() + "/TM-62_extraStyles.bin";
  ASSERT_TRUE(presetfix::WriteBytes(sStyles, presetfix::MakeDemoStylePerformanceFile().Encode()));
  ASSERT_TRUE(presetfix::WriteBytes(sExtra, presetfix::MakeDemoExtraStyleFile().Encode()));
  presets::clearPresetTables();
  ASSERT_EQ(2, api::style::appendStylePerformanceData(sStyles.c_str()));
  ASSERT_EQ(1, api::style::appendStylePerformanceData(sExtra.c_str()));
  const SStylePerformance& rkFirst = *stylePerformanceAt(0);

  audio::SAudioEngineOptions tOptions;
  tOptions.boardRoot = oBoard.root();
  audio::CAudioEngine oEngine(tOptions);
  api::midi::init();

  struct SPart {
    const char* pszName;
    int nPart;
    const STrackParams& rkParams;
    int nKey;
  };
  const SPXS& rkPxs = rkFirst.pxs[0];
  const SPart kaParts[] = {
      {"Drum", api::midi::Drum, rkFirst.trackParams[0], 38},  {"Perc", api::midi::Perc, rkFirst.trackParams[1], 38},
      {"Bass", api::midi::Bass, rkFirst.trackParams[2], 48},  {"Acc1", api::midi::Acc1, rkFirst.trackParams[3], 60},
      {"Acc2", api::midi::Acc2, rkFirst.trackParams[4], 60},  {"Acc3", api::midi::Acc3, rkFirst.trackParams[5], 72},
      {"Acc4", api::midi::Acc4, rkFirst.trackParams[6], 67},  {"Acc5", api::midi::Acc5, rkFirst.trackParams[7], 79},
      {"Lower", api::midi::Lower, rkPxs.trackParams[0], 48},  {"Upper1", api::midi::Upper1, rkPxs.trackParams[1], 72},
      {"Upper2", api::midi::Upper2, rkPxs.trackParams[2], 67}, {"Upper3", api::midi::Upper3, rkPxs.trackParams[3], 64},
  };
  for (const SPart& rk : kaParts) {
    SCOPED_TRACE(rk.pszName);
    ASSERT_GE(rk.rkParams.pan, 0) << "no part of the demo leaves the dry main bus";
    api::synth::setTrackInfo(rk.rkParams, rk.nPart, 1);
    const SLevels t = RenderNote(oEngine, rk.nPart, rk.nKey);
    EXPECT_GT(std::max(t.dLeft, t.dRight), -70.0) << "the part sounds";
    const double dRightOverLeft = t.dRight - t.dLeft;
    if (rk.rkParams.pan == 64) {
      EXPECT_LT(std::fabs(dRightOverLeft), 1.0) << t.dLeft << " / " << t.dRight << " dB";
    } else {
      EXPECT_GT(rk.rkParams.pan < 64 ? -dRightOverLeft : dRightOverLeft, 1.5)
          << "pan " << int(rk.rkParams.pan) << ": " << t.dLeft << " / " << t.dRight << " dB";
    }
  }
  // The demo's other performances place their parts alike.
  for (int n = 1; n < api::style::size(); ++n) {
    const SStylePerformance& rk = *stylePerformanceAt(n);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rkFirst.trackParams[i].pan, rk.trackParams[i].pan) << n << " " << i;
    for (int p = 0; p < 4; ++p)
      for (int i = 0; i < 4; ++i) EXPECT_EQ(64, rk.pxs[p].trackParams[i].pan) << n << " " << p << " " << i;
  }
  synthkit::resetSeams();
}

}  // namespace
