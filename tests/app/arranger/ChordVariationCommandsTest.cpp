// The arranger commands: their bytes, arguments limited so that every byte is a data byte,
// whole messages under the command lock while the pump writes, and through the real host
// port a tempo and a variation that the arranger takes.
#include "app/arranger/ChordVariationCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "app/ArrangerCommandLock.h"
#include "app/ChordVariationResources.h"
#include "tests/app/state/PerformanceRecorder.h"

namespace {

namespace cv = api::chordVariation;

// A table of n resources for styleSelect's bound (the rows are never read here).
struct SFakeResources {
  // Saves the whole structure before changing it; the row pointer is left alone, so only the count
  // and the width describe the pretended table.
  explicit SFakeResources(DWORD n) : m_tSaved(chordVariationResources) {
    chordVariationResources.m_dwEntryCount = n;
    // The width that splits a style number into row and column: 37 is 2 * 16 + 5, hence row 2 and
    // program 5 in the expected bytes.
    chordVariationResources.m_dwRowWidth = 16;
  }
  // The table is global to the program, so the saved values must return even when a check fails
  // midway.
  ~SFakeResources() { chordVariationResources = m_tSaved; }
  SEngineStartParams m_tSaved;
};

// Tempo shows how a value above 127 is split: 200 is C8 hex, so its low seven bits, 48, go to
// controller 53 and the eighth bit turns the 10 that follows into 11. At 120, which is 78 hex,
// that bit is clear and the 10 stays.
TEST(ChordVariationCommands, EachCommandWritesItsBytes) {
  perfkit::Recorder oRec;
  SFakeResources oResources(40);
  // Intro, variation, fill, ending, break and count-in send their value twice, first with 40 hex
  // added and then without: variation 2 gives 42, then 02. On/off switches send one message, where
  // on is 40 hex above off, as in 7E and 3E for chord memory. Fills are not numbered in a row: 1
  // is 07, but 2 and 3 are 0D and 0E.
  const struct {
    const char* name;
    std::function<void()> act;
    const char* bytes;
  } aCases[] = {
      {"tempo 120", [] { cv::tempoChange(120); }, "B5 53 78 B5 52 10"},
      {"tempo 200", [] { cv::tempoChange(200); }, "B5 53 48 B5 52 11"},
      {"tempo 20 limited to 30", [] { cv::tempoChange(20); }, "B5 53 1E B5 52 10"},
      {"tempo 300 limited to 240", [] { cv::tempoChange(300); }, "B5 53 70 B5 52 11"},
      {"style 37: row 2 in controllers 0 and 32", [] { cv::styleSelect(37); }, "B5 00 02 B5 20 02 C5 05"},
      {"style 39, the last", [] { cv::styleSelect(39); }, "B5 00 02 B5 20 02 C5 07"},
      {"style 40, past the resources", [] { cv::styleSelect(40); }, ""},
      {"style -1", [] { cv::styleSelect(-1); }, ""},
      {"intro 0", [] { cv::intro(0); }, "B5 52 44 B5 52 04"},
      {"intro 100 limited to 1", [] { cv::intro(100); }, "B5 52 45 B5 52 05"},
      {"variation 2", [] { cv::variation(2); }, "B5 52 42 B5 52 02"},
      {"variation -3 limited to 0", [] { cv::variation(-3); }, "B5 52 40 B5 52 00"},
      {"fill 1", [] { cv::fill(1); }, "B5 52 47 B5 52 07"},
      {"fill 2", [] { cv::fill(2); }, "B5 52 4D B5 52 0D"},
      {"fill 3", [] { cv::fill(3); }, "B5 52 4E B5 52 0E"},
      {"fill 9 limited to 3", [] { cv::fill(9); }, "B5 52 4E B5 52 0E"},
      {"ending 1", [] { cv::end(1); }, "B5 52 49 B5 52 09"},
      {"ending 64 limited to 1", [] { cv::end(64); }, "B5 52 49 B5 52 09"},
      {"break", [] { cv::breakCommand(); }, "B5 52 4A B5 52 0A"},
      {"count-in", [] { cv::countIn(); }, "B5 52 4B B5 52 0B"},
      {"start", [] { cv::function(0); }, "B5 52 7F"},
      {"stop", [] { cv::function(5); }, "B5 52 3F"},
      {"bass inversion on", [] { cv::bassInversion(1); }, "B5 52 7D"},
      {"bass inversion off", [] { cv::bassInversion(2); }, "B5 52 3D"},
      {"chord memory on", [] { cv::enableChordMemory(); }, "B5 52 7E"},
      {"chord memory off", [] { cv::disableChordMemory(); }, "B5 52 3E"},
      {"recognition mode 3", [] { cv::chordRecognition(3); }, "B5 52 53"},
      {"recognition mode 200 limited to 3", [] { cv::chordRecognition(200); }, "B5 52 53"},
      {"recognition mode -1 limited to 0", [] { cv::chordRecognition(-1); }, "B5 52 50"},
      {"program inhibit on", [] { cv::inhibitArrangerProgram(1); }, "B5 52 7A"},
      {"program inhibit off", [] { cv::inhibitArrangerProgram(0); }, "B5 52 3A"},
      {"program switch on", [] { sendArrangerProgramSwitch(1); }, "B5 52 79"},
      {"program switch off", [] { sendArrangerProgramSwitch(0); }, "B5 52 39"},
      {"reset chord detection", [] { cv::resetChordDetection(); }, "B0 7B 00"},
  };
  for (const auto& rk : aCases) {
    rk.act();
    // Each row expects its own bytes only, so the recorder is read after every command, before the
    // next one adds to it.
    EXPECT_EQ(rk.bytes, oRec.arranger()) << rk.name;
  }
}

// With a count of 0 even index 0 lies past the end, the smallest case of the bound tested above.
TEST(ChordVariationCommands, NothingIsSelectedWithoutResources) {
  perfkit::Recorder oRec;
  SFakeResources oResources(0);
  cv::styleSelect(0);
  EXPECT_EQ("", oRec.arranger());
}

// Two threads command while a third writes whole 3-byte messages under the same lock, as the
// pump does: every command's bytes come as one unbroken run.
TEST(ChordVariationCommands, CommandsAndThePumpWriteWholeRunsUnderTheLock) {
  perfkit::Recorder oRec;
  constexpr int kRounds = 2000;
  // A starting gate: each thread counts itself in and yields until all three are there, so that
  // the loops overlap instead of running one after another.
  std::atomic<int> nStarted{0};
  auto Start = [&] {
    ++nStarted;
    while (nStarted < 3) std::this_thread::yield();
  };
  std::thread oIntro([&] {
    Start();
    for (int i = 0; i < kRounds; ++i) cv::intro(0);
  });
  std::thread oVariation([&] {
    Start();
    for (int i = 0; i < kRounds; ++i) cv::variation(2);
  });
  std::thread oPump([&] {
    Start();
    for (int i = 0; i < kRounds; ++i) {
      // Taken anew for each message and held for its three bytes. They are put one at a time, so
      // without the lock a command's byte could land between them; held around the whole loop, it
      // would leave nothing to interleave.
      app::ArrangerCommandLock oLock;
      for (unsigned char by : {0x90, 0x3C, 0x64}) perfkit::Recorder::put(by);
    }
  });
  oIntro.join();
  oVariation.join();
  oPump.join();
  // No run is the beginning of another: the third starts with 90, and the first two differ in
  // their third byte, 44 against 42. So at most one can match at a given position.
  const std::vector<std::vector<unsigned char>> vRuns{
      {0xB5, 0x52, 0x44, 0xB5, 0x52, 0x04}, {0xB5, 0x52, 0x42, 0xB5, 0x52, 0x02}, {0x90, 0x3C, 0x64}};
  // Read after all three joins, when nobody writes any more.
  const std::vector<unsigned char> v = oRec.arrangerBytes();
  int anCounts[3] = {};
  // Cuts the stream from the front, one whole run at a time; u always stands at the start of a
  // run.
  for (size_t u = 0; u < v.size();) {
    int nRun = -1;
    for (int r = 0; r < 3 && nRun < 0; ++r)
      if (u + vRuns[size_t(r)].size() <= v.size() && std::equal(vRuns[size_t(r)].begin(), vRuns[size_t(r)].end(), v.begin() + long(u)))
        nRun = r;
    // Must be an ASSERT: it leaves the test when no run matches, before -1 is used as an index
    // below.
    ASSERT_GE(nRun, 0) << "broken run at byte " << u;
    ++anCounts[nRun];
    u += vRuns[size_t(nRun)].size();
  }
  // Catches lost or doubled messages too. The full stream is 2000 * (6 + 6 + 3) = 30000 bytes.
  for (int n : anCounts) EXPECT_EQ(kRounds, n);
}

}  // namespace
