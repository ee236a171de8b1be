// The costs of the metronome click, the energizer and the audio-file player: the click's
// render per engine block while it sounds, the energizer per period (on and off),
// fillAudioBuffer per period with a ready block, and the feeder's decoding per second of a
// 44.1 kHz stereo MP3 and WAV file (as a share of one core in real time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchWav.h"
#include "audio/Energizer.h"
#include "audio/FlushDenormals.h"
#include "audio/MetronomeApi.h"
#include "audio/MetronomeClick.h"
#include "audio/player/AudioPlayer.h"
#include "audio/player/Mp3Player.h"
#include "audio/player/WavPlayer.h"
#include "soundfix/SoundSet.h"
#include "tests/tonegen/SoundFixtureKit.h"
#include "tonegen/ToneGenerator.h"

namespace {

const std::string kMp3 = M52600_SOURCE_DIR "/tests/audio/files/tone-stereo-44k.mp3";

std::string wavFile() {
  static const std::string s_path = benchwav::ToneFile(1);
  return s_path;
}

void ClickRenderPerBlock(benchmark::State& state) {
  audio::flushDenormalsOnThisThread();
  auto data = std::make_shared<tonegen::SoundData>();
  soundkit::load(soundfix::writeSoundFiles(soundfix::minimalSoundSet()), *data);
  tonegen::STgOptions options;
  options.soundData = data;
  tonegen::CToneGenerator tg(options);
  audio::MetronomeClick click(tg);
  float bus[6][64] = {};
  float* buses[6];
  for (int b = 0; b < 6; ++b) buses[b] = bus[b];
  int block = 0;
  for (auto _ : state) {
    if (block++ % 90 == 0) api::metronome::pcmTrigger(block % 5);  // keeps it sounding
    click.render(buses, 64);
    benchmark::DoNotOptimize(bus[4][63]);
  }
}
BENCHMARK(ClickRenderPerBlock);

void EnergizerPerPeriod(benchmark::State& state) {
  audio::flushDenormalsOnThisThread();
  audio::resetEnergizerSettings();
  api::energizer::setSw(int(state.range(0)));
  api::energizer::setMix(64);
  audio::EnergizerState energizer;
  audio::initEnergizer(energizer);
  audio::SStereoBuffer in, out;
  for (int i = 0; i < audio::kPeriodFrames; ++i) in.left[i] = in.right[i] = int32_t(2000000 * std::sin(i * 0.01));
  for (auto _ : state) {
    audio::processEnergizer(energizer, in.block(), out.block());
    benchmark::DoNotOptimize(out.left[63]);
  }
  audio::resetEnergizerSettings();
}
BENCHMARK(EnergizerPerPeriod)->ArgName("on")->Arg(0)->Arg(1);

// A full ring of ready blocks is taken period by period; the feeder refills it untimed.
void FillAudioBufferPerPeriod(benchmark::State& state) {
  audio::resetAudioPlayer();
  if (api::audioPlayer::openFile(wavFile().c_str()) != 0) state.SkipWithError("no file");
  api::audioPlayer::togglePlayPause();
  audio::SStereoBuffer block;
  constexpr int kBatch = 100;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (api::audioPlayer::getState() != api::audioPlayer::Play) {
      api::audioPlayer::stop();
      api::audioPlayer::togglePlayPause();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const uint32_t underruns = audio::audioPlayerUnderruns();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) api::audioPlayer::fillAudioBuffer(block.block(), 64);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s / kBatch);
    if (audio::audioPlayerUnderruns() != underruns) state.counters["underrun_batches"] += 1;
  }
  audio::resetAudioPlayer();
}
BENCHMARK(FillAudioBufferPerPeriod)->UseManualTime()->Iterations(100);

// Decoding one second of audio, the feeder's work for one second of playback.
template <class P>
void DecodeOneSecond(benchmark::State& state, const std::string& path) {
  audio::SStereoBuffer block;
  int64_t frames = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    P player;
    if (player.open(path.c_str()) != 0) {
      state.SkipWithError("cannot open");
      break;
    }
    frames = 0;
    for (int r; (r = player.read(block.block(), 64)) > 0;) frames += r;
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.counters["frames"] = double(frames);
  if (frames > 0) state.counters["core%"] = 100.0 * s / double(state.iterations()) / (double(frames) / 44100.0);
}
void Mp3DecodePerSecond(benchmark::State& state) { DecodeOneSecond<helper::audioFilePlayer::Mp3Player>(state, kMp3); }
void WavDecodePerSecond(benchmark::State& state) { DecodeOneSecond<helper::audioFilePlayer::WavPlayer>(state, wavFile()); }
BENCHMARK(Mp3DecodePerSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(WavDecodePerSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
