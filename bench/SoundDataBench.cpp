// Sound data: decoding a 16 MiB compressed wave memory, and loading the fixture's whole sound
// set from the preset folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "soundfix/SoundSet.h"
#include "soundfix/WaveEncoder.h"
#include "tonegen/SoundLoader.h"
#include "tonegen/WaveDecoder.h"

namespace {

// A lower bound: the size is tested before each block is added, so the finished stream can run
// over by part of a block.
constexpr size_t kStreamBytes = 16u << 20;

// Waveforms with some noise, in blocks of every predictor mode and a few raw blocks, until
// the stream holds 16 MiB.
const soundfix::WaveEncoder& bigStream() {
  // Built on the first call and then kept, because the library may run a benchmark function
  // several times while it settles on an iteration count.
  static const soundfix::WaveEncoder encoder = [] {
    soundfix::WaveEncoder e;
    // The fixed seed gives the same noise, and so the same stream, on every run.
    std::mt19937 random(5);
    std::vector<int16_t> words(8191);
    for (unsigned round = 0; e.bytes().size() < kStreamBytes; ++round) {
      const double hz = 55.0 * (1 + round % 24);
      // Noise of -256 to 255 on a peak of 12000 stays well inside 16 bits.
      for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * hz * i / 48000) +
                                        static_cast<int>(random() % 512) - 256);
      // Rounds 15, 31 and so on are stored raw; the others cycle through modes 0 to 6, so round 16
      // uses mode 2.
      if (round % 16 == 15) {
        e.raw(words);
      } else {
        e.predicted(round % 7, words, {4, 7, 10, 13});
      }
    }
    return e;
  }();
  return encoder;
}

void BM_DecodeWaveMemory(benchmark::State& state) {
  const soundfix::WaveEncoder& encoder = bigStream();
  // Sized once from the encoder's word count, outside the timed loop.
  std::vector<int16_t> out(encoder.words());
  for (auto _ : state) {
    const tonegen::WaveDecodeResult result =
        tonegen::decodeWaveMemory(encoder.bytes().data(), encoder.bytes().size(), out.data(), out.size());
    if (result.status != tonegen::WaveDecodeStatus::Ok) state.SkipWithError("stream did not decode");
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is measured in compressed input bytes, not in decoded samples.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * encoder.bytes().size()));
  state.counters["words"] = static_cast<double>(out.size());
}
BENCHMARK(BM_DecodeWaveMemory)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The fixture set written once into a folder of its own.
const std::string& fixtureFolder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/soundbenchXXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array; if it fails,
    // the files go straight into /tmp.
    std::string path = mkdtemp(pattern) ? pattern : "/tmp";
    for (const auto& [name, bytes] : soundfix::writeSoundFiles(soundfix::minimalSoundSet())) {
      FILE* file = std::fopen((path + "/" + name).c_str(), "wb");
      if (!file) continue;
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    return path;
  }();
  return dir;
}

void BM_LoadFixtureSet(benchmark::State& state) {
  const std::string& dir = fixtureFolder();
  for (auto _ : state) {
    // A new object each time makes every pass a full load, with construction and destruction
    // inside the timing.
    tonegen::SoundData data;
    tonegen::loadSoundData(dir, data);
    if (data.romProgramCount == 0) state.SkipWithError("the fixture did not load");
    benchmark::DoNotOptimize(data.waveMemory.data());
  }
}
BENCHMARK(BM_LoadFixtureSet)->Unit(benchmark::kMillisecond);

}  // namespace
