#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ui/core/MessageQueue.h"

namespace {
ui_core::QueueEntry entryOf(uint32_t kind, uintptr_t param, uintptr_t value = 0) {
  ui_core::QueueEntry entry;
  entry.set(kind, param, value);
  return entry;
}
std::vector<ui_core::QueueEntry> drain(ui_core::MessageQueue& queue) {
  std::vector<ui_core::QueueEntry> out;
  ui_core::QueueEntry entry;
  while (queue.tryPop(entry)) out.push_back(entry);
  return out;
}
}  // namespace

TEST(MessageQueueTest, HoldsTwoHundredFiftyFiveInOrderAndDropsTheRest) {
  static ui_core::MessageQueue queue;  // the size of a root's queue: not on the stack
  for (uintptr_t i = 0; i < 300; ++i) EXPECT_EQ(i < 255, queue.push(entryOf(ui_core::Message_Dial, i)));
  EXPECT_EQ(45u, queue.droppedCount());
  const auto out = drain(queue);
  ASSERT_EQ(255u, out.size());
  for (uintptr_t i = 0; i < 255; ++i) EXPECT_EQ(i, out[i].param);
  EXPECT_TRUE(queue.isEmpty());
  // Room again once drained, for many laps of the ring.
  for (uintptr_t lap = 0; lap < 10; ++lap) {
    for (uintptr_t i = 0; i < 200; ++i) ASSERT_TRUE(queue.push(entryOf(ui_core::Message_Dial, i)));
    ASSERT_EQ(200u, drain(queue).size());
  }
}

TEST(MessageQueueTest, TicksMergeWhileOneWaits) {
  static ui_core::MessageQueue queue;
  EXPECT_TRUE(queue.push(entryOf(ui_core::Message_Tick, 0)));
  EXPECT_TRUE(queue.push(entryOf(ui_core::Message_Switch, 1, 1)));
  EXPECT_FALSE(queue.push(entryOf(ui_core::Message_Tick, 0)));
  EXPECT_EQ(1u, queue.mergedTickCount());
  EXPECT_EQ(2u, drain(queue).size());
  EXPECT_TRUE(queue.push(entryOf(ui_core::Message_Tick, 0)));  // taken out: the next one waits
  EXPECT_EQ(1u, drain(queue).size());
}

// A long action posts Resume and the MEDIA release after 255 entries piled up behind Suspend.
TEST(MessageQueueTest, ResumeAndTheReleaseFindRoomInAFullQueue) {
  static ui_core::MessageQueue queue;
  queue.push(entryOf(ui_core::Message_Suspend, 0));
  for (uintptr_t i = 0; i < 300; ++i) queue.push(entryOf(ui_core::Message_Dial, i));
  EXPECT_TRUE(queue.push(entryOf(ui_core::Message_Resume, 0)));
  EXPECT_TRUE(queue.push(entryOf(ui_core::Message_Switch, 8, 0)));
  EXPECT_FALSE(queue.push(entryOf(ui_core::Message_Switch, 8, 1)));  // a press has no reserve
  const auto out = drain(queue);
  ASSERT_EQ(257u, out.size());
  EXPECT_EQ(uint32_t(ui_core::Message_Suspend), out.front().kind);
  EXPECT_EQ(uint32_t(ui_core::Message_Resume), out[255].kind);
  EXPECT_EQ(uint32_t(ui_core::Message_Switch), out[256].kind);
}

// Six producers and a ticker against the consumer: every accepted entry arrives once, in its
// producer's order, and accepted plus dropped plus merged ticks is what was posted.
TEST(MessageQueueTest, ConcurrentProducersStress) {
  static ui_core::MessageQueue queue;
  constexpr int kProducers = 6;
  constexpr uintptr_t kEach = 20000;
  std::atomic<uint32_t> accepted[kProducers + 1] = {};
  std::atomic<bool> producing{true};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (uintptr_t i = 0; i < kEach; ++i)
        if (queue.push(entryOf(ui_core::Message_Dial, uintptr_t(p), i))) accepted[p].fetch_add(1);
    });
  std::thread ticker([&] {
    for (int i = 0; i < 5000; ++i)
      if (queue.push(entryOf(ui_core::Message_Tick, 0))) accepted[kProducers].fetch_add(1);
  });
  uintptr_t next[kProducers] = {};
  uint32_t received[kProducers + 1] = {};
  std::thread consumer([&] {
    ui_core::QueueEntry entry;
    for (;;) {
      const bool more = producing.load();
      while (queue.tryPop(entry)) {
        if (entry.kind == ui_core::Message_Tick) {
          ++received[kProducers];
          continue;
        }
        ASSERT_LT(entry.param, uintptr_t(kProducers));
        ASSERT_GE(entry.value, next[entry.param]);  // in producer order, never twice
        next[entry.param] = entry.value + 1;
        ++received[entry.param];
      }
      if (!more) break;
      std::this_thread::yield();
    }
  });
  for (auto& t : threads) t.join();
  ticker.join();
  producing.store(false);
  consumer.join();
  uint32_t totalAccepted = 0;
  for (int p = 0; p <= kProducers; ++p) {
    EXPECT_EQ(accepted[p].load(), received[p]);
    totalAccepted += received[p];
  }
  EXPECT_EQ(kProducers * kEach + 5000, totalAccepted + queue.droppedCount() + queue.mergedTickCount());
}
