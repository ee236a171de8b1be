// The UI message queue: one post and its drain per entry, from one producer and from six at
// once (one of them drains meanwhile, as the UI thread does). Reports the heap allocations seen, which must be 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/AllocCounter.h"
#include "ui/core/MessageQueue.h"

namespace {
ui_core::MessageQueue g_queue;

ui_core::QueueEntry dialEntry(int delta) {
  ui_core::QueueEntry entry;
  entry.set(ui_core::Message_Dial, 0, uintptr_t(delta));
  return entry;
}

void BM_PostAndDrainOneProducer(benchmark::State& state) {
  ui_core::QueueEntry out;
  const ui_core::QueueEntry entry = dialEntry(1);
  const std::size_t before = test::HeapAllocations();
  for (auto _ : state) {
    g_queue.push(entry);
    g_queue.tryPop(out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["heap_allocs"] = double(test::HeapAllocations() - before);
}
BENCHMARK(BM_PostAndDrainOneProducer);

// Six producers: five threads started before counting, and the benchmark's thread, which also
// drains (as the UI thread does while others post). Each iteration every producer posts a
// batch, a post retried until the queue takes it; the time is per entry posted and drained.
constexpr int kWorkers = 5;
constexpr int kBatch = 256;
std::atomic<int> g_round{0};
std::atomic<int> g_finished{0};
std::atomic<bool> g_stop{false};

void worker(int id) {
  const ui_core::QueueEntry entry = dialEntry(id);
  int seen = 0;
  while (!g_stop.load(std::memory_order_acquire)) {
    const int round = g_round.load(std::memory_order_acquire);
    if (round == seen) {
      std::this_thread::yield();
      continue;
    }
    seen = round;
    for (int i = 0; i < kBatch; ++i)
      while (!g_queue.push(entry)) std::this_thread::yield();
    g_finished.fetch_add(1, std::memory_order_acq_rel);
  }
}

void BM_PostAndDrainSixProducers(benchmark::State& state) {
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) workers.emplace_back(worker, w + 1);
  const ui_core::QueueEntry entry = dialEntry(0);
  ui_core::QueueEntry out;
  const std::size_t before = test::HeapAllocations();
  for (auto _ : state) {
    g_finished.store(0, std::memory_order_relaxed);
    g_round.fetch_add(1, std::memory_order_acq_rel);
    int posted = 0;
    long drained = 0;
    while (drained < long(kBatch) * (kWorkers + 1)) {
      if (posted < kBatch && g_queue.push(entry)) ++posted;
      while (g_queue.tryPop(out)) ++drained;
    }
    while (g_finished.load(std::memory_order_acquire) < kWorkers) std::this_thread::yield();
  }
  const std::size_t allocations = test::HeapAllocations() - before;
  g_stop.store(true, std::memory_order_release);
  for (auto& t : workers) t.join();
  g_stop.store(false);
  state.counters["heap_allocs"] = double(allocations);
  state.counters["ns_per_entry"] = benchmark::Counter(double(state.iterations()) * kBatch * (kWorkers + 1),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PostAndDrainSixProducers)->UseRealTime();
}  // namespace
