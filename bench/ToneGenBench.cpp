// The tone generator's input ring: producing one event on one thread and on four contending
// threads while a rendering thread drains the ring, and executing 1024 queued events inside
// one rendered block. Every figure comes with the heap allocations made while it ran.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/AllocCounter.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "tonegen/ToneGenerator.h"

namespace {

std::unique_ptr<tonegen::CToneGenerator> makeGenerator() {
  tonegen::STgOptions options;
  options.soundData = tgkit::fixtureData();
  return std::make_unique<tonegen::CToneGenerator>(options);
}

void reportAllocs(benchmark::State& state, std::size_t before) {
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - before);
}

// One note message; every 1000 the ring is drained by a block rendered outside the timing.
void BM_PutMidiMessage(benchmark::State& state) {
  auto tg = makeGenerator();
  tgkit::Buses buses;
  int queued = 0;
  uint8_t key = 0;
  const std::size_t before = test::HeapAllocations();
  for (auto _ : state) {
    tg->putMidiMessage(0x90, 3, key = (key + 1) & 0x7F, 100, 0);
    if (++queued == 1000) {
      state.PauseTiming();
      tg->render(nullptr, buses.table, 64);
      queued = 0;
      state.ResumeTiming();
    }
  }
  reportAllocs(state, before);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutMidiMessage);

// Producers on N threads against one thread that renders blocks without a pause. The
// threads live for the whole benchmark; one iteration is 1000 messages from each producer.
void BM_PutMidiMessageContended(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  constexpr int kEach = 1000;
  auto tg = makeGenerator();
  std::atomic<bool> stop{false};
  std::atomic<int> round{0}, finished{0};
  std::thread audio([&] {
    tgkit::Buses buses;
    while (!stop.load(std::memory_order_relaxed)) tg->render(nullptr, buses.table, 64);
  });
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p)
    threads.emplace_back([&, p] {
      uint8_t key = 0;
      for (int seen = 0;;) {
        int now;
        while ((now = round.load(std::memory_order_acquire)) == seen) std::this_thread::yield();
        if (now < 0) return;
        seen = now;
        for (int i = 0; i < kEach; ++i) tg->putMidiMessage(0x90, p, key = (key + 1) & 0x7F, 100, 0);
        finished.fetch_add(1, std::memory_order_acq_rel);
      }
    });
  const std::size_t before = test::HeapAllocations();
  int r = 0;
  for (auto _ : state) {
    finished.store(0, std::memory_order_relaxed);
    round.store(++r, std::memory_order_release);
    while (finished.load(std::memory_order_acquire) < producers) std::this_thread::yield();
  }
  reportAllocs(state, before);
  state.counters["dropped"] = tg->droppedEvents();
  state.SetItemsProcessed(state.iterations() * producers * kEach);
  round.store(-1, std::memory_order_release);
  for (auto& t : threads) t.join();
  stop = true;
  audio.join();
}
BENCHMARK(BM_PutMidiMessageContended)->Arg(1)->Arg(4)->UseRealTime();

// A full ring of mixed events (notes, controllers, data entry, pitch bend, program changes)
// executed by one rendered block.
void BM_Execute1024Events(benchmark::State& state) {
  auto tg = makeGenerator();
  tgkit::Buses buses;
  const std::size_t before = test::HeapAllocations();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1024; ++i) {
      const int channel = i % 16;
      const uint8_t d = static_cast<uint8_t>(i & 0x7F);
      switch (i % 8) {
        case 0: tg->putMidiMessage(0x90, channel, d, 100, 0); break;
        case 1: tg->putMidiMessage(0x80, channel, d, 0, 0); break;
        case 2: tg->putMidiMessage(0xB0, channel, 7, d, 0); break;
        case 3: tg->putMidiMessage(0xB0, channel, 1, d, 0); break;
        case 4: tg->putMidiMessage(0xE0, channel, d, 64, 0); break;
        case 5: tg->putMidiMessage(0xB0, channel, 6, d, 0); break;  // data entry
        case 6: tg->putMidiMessage(0xC0, channel, static_cast<uint8_t>(i % 8), 0, 0); break;
        default: tg->putMidiMessage(0xD0, channel, d, 0, 0); break;
      }
    }
    state.ResumeTiming();
    tg->render(nullptr, buses.table, 64);
  }
  reportAllocs(state, before);
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Execute1024Events);

}  // namespace
