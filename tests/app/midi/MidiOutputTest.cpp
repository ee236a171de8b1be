// The MIDI out writer: whole messages from many threads, slow and stalled devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/midi/MidiOutputWriter.h"
#include "app/midi/RawMidi.h"
#include "tests/app/midi/MidiKit.h"

namespace {

using app::midi::MidiOutputWriter;
using Bytes = std::vector<uint8_t>;

constexpr int knThreads = 4;
constexpr int knMessagesPerThread = 400;

// Thread t's message i: a note on channel t, or every fifth a SysEx that names t and i.
Bytes MessageOf(int t, int i) {
  if (i % 5 == 4) {
    Bytes v = {0xF0, 0x7D, uint8_t(t), uint8_t(i & 0x7F), uint8_t(i >> 7)};
    for (int k = 0; k < 24; ++k) v.push_back(uint8_t((t * 31 + i + k) & 0x7F));
    v.push_back(0xF7);
    return v;
  }
  return {uint8_t(0x90 | t), uint8_t(i & 0x7F), uint8_t((i >> 7) + 1)};
}

// Cuts the stream into messages and checks each is one that a thread sent, in each thread's
// order; every message of every thread must be there.
void ExpectEveryMessageWhole(const Bytes& rkStream) {
  std::map<int, int> mNext;
  size_t i = 0;
  while (i < rkStream.size()) {
    const uint8_t byStatus = rkStream[i];
    size_t uEnd = i + 3;
    int t = byStatus & 0x0F;
    if (byStatus == 0xF0) {
      ASSERT_LT(i + 2, rkStream.size());
      t = rkStream[i + 2];
      uEnd = i + 30;
    }
    ASSERT_LT(t, knThreads) << "at byte " << i;
    ASSERT_LE(uEnd, rkStream.size());
    const Bytes kExpected = MessageOf(t, mNext[t]);
    ASSERT_EQ(Bytes(rkStream.begin() + long(i), rkStream.begin() + long(uEnd)), kExpected)
        << "thread " << t << " message " << mNext[t] << " at byte " << i;
    ++mNext[t];
    i = uEnd;
  }
  for (int t = 0; t < knThreads; ++t) EXPECT_EQ(mNext[t], knMessagesPerThread) << "thread " << t;
}

void WriteFromThreads(const std::function<int(const Bytes&)>& rkfnWrite) {
  std::vector<std::thread> v;
  for (int t = 0; t < knThreads; ++t)
    v.emplace_back([t, &rkfnWrite] {
      for (int i = 0; i < knMessagesPerThread; ++i) EXPECT_EQ(rkfnWrite(MessageOf(t, i)), 0);
    });
  for (std::thread& r : v) r.join();
}

TEST(MidiOutput, MessagesFromManyThreadsStayContiguousInTheFifo) {
  midikit::HostMidiFolder oFolder;
  oFolder.add("0-0", "f_midi");
  app::midi::RawMidi oMidi(app::midi::makeFifoRawMidiBackend(oFolder.folder()));
  oMidi.enumerateMidiDevices();
  oMidi.openMidiInputs();
  const int nReader = oFolder.open("0-0", "out", O_RDONLY);
  ASSERT_GE(nReader, 0);
  std::atomic<bool> bDone{false};
  Bytes vStream;
  std::thread oReader([&] {
    uint8_t aby[512];
    for (;;) {
      const bool bLast = bDone.load();
      ssize_t n;
      while ((n = read(nReader, aby, sizeof aby)) > 0) vStream.insert(vStream.end(), aby, aby + n);
      if (bLast) break;
      usleep(200);
    }
  });
  WriteFromThreads([&](const Bytes& rk) { return oMidi.writeMidiOutput(rk.data(), int(rk.size())); });
  bDone = true;
  oReader.join();
  ExpectEveryMessageWhole(vStream);
  EXPECT_EQ(oMidi.writer().droppedMessages(), 0u);
}

// A device that takes one byte a call, and now and then nothing.
class SlowOutput final : public app::midi::RawMidiOutput {
 public:
  explicit SlowOutput(Bytes& rv) : m_rv(rv) {}
  int write(const uint8_t* pkby, int) override {
    if (++m_nCalls % 3 == 0) return -EAGAIN;
    m_rv.push_back(pkby[0]);
    return 1;
  }

 private:
  Bytes& m_rv;
  int m_nCalls = 0;  // under the writer's lock
};

void NoPause() {}
// A clock that stands still: however the threads are scheduled, no retry runs out of time.
int64_t FrozenNow() { return 1; }

TEST(MidiOutput, ShortWritesFromManyThreadsLeaveEveryMessageWhole) {
  Bytes vStream;
  MidiOutputWriter oWriter(&FrozenNow, &NoPause);
  oWriter.add(std::make_unique<SlowOutput>(vStream));
  WriteFromThreads([&](const Bytes& rk) { return oWriter.write(rk.data(), int(rk.size())); });
  ExpectEveryMessageWhole(vStream);
  EXPECT_EQ(oWriter.droppedMessages(), 0u);
}

// A scripted device: each call takes the next answer (bytes taken, or an error).
class ScriptedOutput final : public app::midi::RawMidiOutput {
 public:
  std::vector<int> answers;
  int calls = 0;
  Bytes taken;
  int write(const uint8_t* pkby, int n) override {
    const int nAnswer = size_t(calls) < answers.size() ? answers[size_t(calls)] : answers.back();
    ++calls;
    for (int i = 0; i < nAnswer && i < n; ++i) taken.push_back(pkby[i]);
    return nAnswer;
  }
};

std::atomic<int64_t> g_nFakeNs{0};
int64_t FakeNow() { return g_nFakeNs.fetch_add(100000); }  // each look at the clock: 0.1 ms later

TEST(MidiOutput, AStalledOrGoneDeviceDropsAndCountsWithoutHoldingItsCallers) {
  const uint8_t kaby[] = {0x90, 0x3C, 0x64};
  struct Case {
    const char* what;
    std::vector<int> answers;
    int result;
    int calls;  // tries the message took
  };
  const Case kCases[] = {
      {"taken at once", {3}, 0, 1},
      {"taken a byte at a time", {1, -EAGAIN, 1, 1}, 0, 4},
      {"full for good: retried for 2 ms, then dropped", {-EAGAIN}, -1, 21},
      {"cut after 2 bytes: the rest retried, then dropped", {2, -EAGAIN}, -1, 21},
      {"gone: dropped at once", {-ENODEV}, -1, 1},
  };
  for (const Case& rk : kCases) {
    MidiOutputWriter oWriter(&FakeNow, &NoPause);
    auto poOutput = std::make_unique<ScriptedOutput>();
    ScriptedOutput* po = poOutput.get();
    po->answers = rk.answers;
    oWriter.add(std::move(poOutput));
    EXPECT_EQ(oWriter.write(kaby, 3), rk.result) << rk.what;
    EXPECT_EQ(po->calls, rk.calls) << rk.what;
    EXPECT_EQ(oWriter.droppedMessages(), rk.result == 0 ? 0u : 1u) << rk.what;
    if (rk.result == 0) continue;
    // After a drop, a device that still takes nothing costs one try per message.
    po->calls = 0;
    po->answers = {rk.answers.back() == -ENODEV ? -ENODEV : -EAGAIN};
    EXPECT_EQ(oWriter.write(kaby, 3), -1) << rk.what;
    EXPECT_EQ(po->calls, 1) << rk.what;
    // Once it takes bytes again, messages go out whole.
    po->calls = 0;
    po->taken.clear();
    po->answers = {1, -EAGAIN, 2};
    EXPECT_EQ(oWriter.write(kaby, 3), 0) << rk.what;
    EXPECT_EQ(midikit::hex(po->taken), "90 3C 64") << rk.what;
    EXPECT_EQ(oWriter.droppedMessages(), 2u) << rk.what;
  }
}

TEST(MidiOutput, EmptyMessagesWriteNothing) {
  MidiOutputWriter oWriter(&FakeNow, &NoPause);
  const uint8_t kaby[] = {0x90};
  EXPECT_EQ(oWriter.write(kaby, 1), -1);  // no output yet
  auto poOutput = std::make_unique<ScriptedOutput>();
  ScriptedOutput* po = poOutput.get();
  po->answers = {1};
  oWriter.add(std::move(poOutput));
  EXPECT_EQ(oWriter.write(kaby, 0), 0);
  EXPECT_EQ(oWriter.write(nullptr, 3), 0);
  EXPECT_EQ(po->calls, 0);
}

}  // namespace
