// The tone generator's block render with 0, 16, 32 and 64 voices of 1 or 4 elements, held
// (sustained), with one note released and one started every block (release churn), and
// with every voice busy and one note stolen every block (steal churn); each figure comes
// with the voices sounding and the heap allocations made while it ran. Where FluidSynth
// is installed, it renders the same sounds (the fixture's SF2) beside it: 32 kHz, linear
// interpolation, its low-pass filter on (every channel's cut-off lowered and its resonance
// raised, as the tone generator's voices always filter), 64-frame writes, reverb and chorus
// off, the same voice counts, with both RMS levels. The sustained renders of both are counted
// in instructions by "bench/count-instructions" (tonegen_vs_fluidsynth, on the board build).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/InstrCount.h"
#include "soundfix/Sf2Writer.h"
#include "support/AllocCounter.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "tonegen/ToneGenerator.h"

#if defined(M52600_HAVE_FLUIDSYNTH)
#include <fluidsynth.h>
#endif

namespace {

constexpr int kFourElements = 8;  // program number of the four-element sine

soundfix::SoundSet benchSet() {
  soundfix::SoundSet set = tgkit::fixtureSet();
  soundfix::Element sine;
  sine.wave = sine.softWave = soundfix::Wave{0, false};
  soundfix::Element saw = sine;
  saw.wave = saw.softWave = soundfix::Wave{1, false};
  set.programs.push_back({"Four", kFourElements, 0, {sine, saw, sine, saw}});
  return set;
}

std::shared_ptr<const tonegen::SoundData> benchData() {
  static const auto data = [] {
    auto d = std::make_shared<tonegen::SoundData>();
    soundkit::load(soundfix::writeSoundFiles(benchSet()), *d);
    return std::shared_ptr<const tonegen::SoundData>(d);
  }();
  return data;
}

enum Mode { kSustained, kReleaseChurn, kStealChurn };
const char* const kModeNames[] = {"sustained", "release_churn", "steal_churn"};

// The share of one core that rendering in real time takes: CPU time over the audio's length.
benchmark::Counter coreShare(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()) * 64 / 32000,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double rmsOf(const float* s, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += double{s[i]} * s[i];
  return std::sqrt(sum / n);
}

// Keys spread over five octaves; notes on channels 0-7 so that the churn has keys to spare.
struct Notes {
  int next = 0;
  int key(int i) const { return 36 + (i * 7) % 60; }
  int channel(int i) const { return (i / 60) % 8; }
};

void BM_Render(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const int elements = static_cast<int>(state.range(1));
  const Mode mode = static_cast<Mode>(state.range(2));
  state.SetLabel(kModeNames[mode]);
  tonegen::STgOptions options;
  options.soundData = benchData();
  tonegen::CToneGenerator tg(options);
  const int program = elements == 4 ? kFourElements : 0;
  for (int c = 0; c < 8; ++c) tg.putMidiMessage(0xC0, c, static_cast<uint8_t>(program), 0, 0);
  tgkit::Buses buses;
  tg.render(nullptr, buses.table, 64);

  const int notes = voices / elements;
  Notes n;
  int on = 0;  // notes started so far; notes [on - notes, on) are held
  for (; on < notes; ++on) tg.putMidiMessage(0x90, n.channel(on), static_cast<uint8_t>(n.key(on)), 100, 0);
  for (int i = 0; i < 40; ++i) tg.render(nullptr, buses.table, 64);  // started and settled
  if (mode == kStealChurn && voices > 0) {  // every voice busy: the pool is full
    const int more = (64 - voices) / elements;
    for (int i = 0; i < more; ++i, ++on) tg.putMidiMessage(0x90, n.channel(on), static_cast<uint8_t>(n.key(on)), 100, 0);
    for (int i = 0; i < 40; ++i) tg.render(nullptr, buses.table, 64);
  }

  const std::string regionName = "tonegen_render_" + std::to_string(voices) + "x" + std::to_string(elements) + "_" + kModeNames[mode];
  benchinstr::CRegion region(regionName.c_str());
  const std::size_t before = test::HeapAllocations();
  double level = 0;
  int64_t blocks = 0;
  for (auto _ : state) {
    if (voices > 0 && mode == kReleaseChurn) {
      tg.putMidiMessage(0x80, n.channel(on - notes), static_cast<uint8_t>(n.key(on - notes)), 0, 0);
      tg.putMidiMessage(0x90, n.channel(on), static_cast<uint8_t>(n.key(on)), 100, 0);
      ++on;
    } else if (voices > 0 && mode == kStealChurn) {
      tg.putMidiMessage(0x90, n.channel(on), static_cast<uint8_t>(n.key(on)), 100, 0);
      ++on;
    }
    region.Count([&] { tg.render(nullptr, buses.table, 64); });
    level += rmsOf(buses.table[4], 64);
    ++blocks;
  }
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - before);
  state.counters["sounding"] = tg.countActiveVoices();
  state.counters["rms"] = blocks ? level / blocks : 0;
  state.counters["core_share"] = coreShare(state);
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Render)
    ->ArgsProduct({{0, 16, 32, 64}, {1, 4}, {kSustained, kReleaseChurn, kStealChurn}})
    ->ArgNames({"voices", "elements", "mode"});

#if defined(M52600_HAVE_FLUIDSYNTH)
// The same held notes in FluidSynth, sustained.
void BM_FluidSynthRender(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const int elements = static_cast<int>(state.range(1));
  char path[] = "/tmp/tgbenchXXXXXX";
  const int fd = mkstemp(path);
  const std::vector<uint8_t> sf2 = soundfix::writeSf2(benchSet());
  if (fd < 0 || write(fd, sf2.data(), sf2.size()) != static_cast<ssize_t>(sf2.size())) {
    state.SkipWithError("cannot write the SF2");
    return;
  }
  close(fd);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", 32000.0);
  fluid_settings_setint(settings, "synth.polyphony", 64);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  const int font = fluid_synth_sfload(synth, path, 1);
  std::remove(path);
  if (font < 0) {
    state.SkipWithError("FluidSynth does not load the SF2");
  } else {
    fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_LINEAR);
    const int program = elements == 4 ? kFourElements : 0;
    for (int c = 0; c < 8; ++c) {
      fluid_synth_program_select(synth, c, font, 0, program);
      fluid_synth_set_gen(synth, c, GEN_FILTERFC, -3000.0f);  // cents below the default 13500
      fluid_synth_set_gen(synth, c, GEN_FILTERQ, 100.0f);     // centibels of resonance
    }
    Notes n;
    for (int i = 0; i < voices / elements; ++i) fluid_synth_noteon(synth, n.channel(i), n.key(i), 100);
    float left[64], right[64];
    for (int i = 0; i < 40; ++i) fluid_synth_write_float(synth, 64, left, 0, 1, right, 0, 1);
    const std::string regionName = "fluidsynth_render_" + std::to_string(voices) + "x" + std::to_string(elements);
    benchinstr::CRegion region(regionName.c_str());
    double level = 0;
    int64_t blocks = 0;
    for (auto _ : state) {
      region.Count([&] { fluid_synth_write_float(synth, 64, left, 0, 1, right, 0, 1); });
      level += rmsOf(left, 64);
      ++blocks;
    }
    state.counters["sounding"] = fluid_synth_get_active_voice_count(synth);
    state.counters["rms"] = blocks ? level / blocks : 0;
    state.counters["core_share"] = coreShare(state);
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_FluidSynthRender)->ArgsProduct({{0, 16, 32, 64}, {1, 4}})->ArgNames({"voices", "elements"});
#endif

}  // namespace
