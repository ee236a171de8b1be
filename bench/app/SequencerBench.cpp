// The song sequencer: a pump tick with a dense song (16ths on all 16 channels plus
// controllers at 240 BPM) with its output drained as the pump does, finishing a take that
// fills song memory, and loading a 1 MB Standard MIDI File. "allocs" of the tick must stay 0.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/sequencer/SongSequencer.h"
#include "support/AllocCounter.h"

namespace {

using namespace app::sequencer;

// m measures of 16ths on every channel, each note a 16th long, and a controller a beat on
// every channel.
std::vector<SSongEvent> denseSong(int nMeasures) {
  std::vector<SSongEvent> v;
  v.push_back(makeMark(0, kbyCode44));
  v.push_back(makeTempo(0, 240));
  for (int m = 0; m < nMeasures; ++m) {
    if (m) v.push_back(makeMark(m, kbyCode44));
    for (int s = 0; s < 16; ++s) {
      const int t = s * 120;
      for (int c = 0; c < 16; ++c) {
        if (s > 0) v.push_back(makeEvent(Kind_NoteOff, t, uint8_t(40 + c), 0, c));
        if (s % 4 == 0) v.push_back(makeEvent(Kind_Control, t, 11, uint8_t(64 + s), c));
        v.push_back(makeEvent(Kind_NoteOn, t, uint8_t(40 + c), 100, c));
      }
    }
    for (int c = 0; c < 16; ++c) v.push_back(makeEvent(Kind_NoteOff, 1919, uint8_t(40 + c), 0, c));
  }
  v.push_back(makeEnd(nMeasures, false));
  return v;
}

void BM_PumpTickDenseSong(benchmark::State& state) {
  std::unique_ptr<SongSequencer> po(new SongSequencer());
  po->initialize(64);
  const std::vector<SSongEvent> v = denseSong(150);
  po->setSong(v.data(), int(v.size()));
  po->start();
  uint32_t dwMs = 0;
  for (int i = 0; i < 100; ++i) po->tick(dwMs += 2);
  uint64_t qwBytes = 0;
  const size_t uAllocs = test::HeapAllocations();
  for (auto _ : state) {
    po->tick(dwMs += 2);
    while (po->midiOutCount() > 0) qwBytes += uint64_t(po->midiOutByte());
    if (!(po->status() & Status_Playing)) po->start();
  }
  state.counters["allocs"] = double(test::HeapAllocations() - uAllocs);
  state.counters["events"] = double(v.size());
  benchmark::DoNotOptimize(qwBytes);
}
BENCHMARK(BM_PumpTickDenseSong);

// A take of nearly as many events as song memory holds (memory full would finish it at once),
// a third of its notes left sounding; the tick that finishes it is measured.
void BM_FinishTakeFullMemory(benchmark::State& state) {
  std::unique_ptr<SongSequencer> po(new SongSequencer());
  int nEvents = 0;
  for (auto _ : state) {
    state.PauseTiming();
    po->initialize(64);
    po->prepareRecord(0, false);
    po->setAllTrackRecordModes(1);
    po->emitPartSetup();
    uint32_t dwMs = 0;
    po->tick(dwMs += 2);
    for (int i = 0; po->snapshot().nRecord < 98000 && i < 100000; ++i) {
      for (int k = 0; k < 600; ++k) {
        const uint8_t byNote = uint8_t(k & 0x7F);
        po->recordMidiIn(uint8_t(0x90 | (k & 0xF)), byNote, (k % 3) ? 0 : 100);
      }
      po->tick(dwMs += 2);
    }
    nEvents = po->snapshot().nRecord;
    po->requestRecordStop();
    state.ResumeTiming();
    po->tick(dwMs += 2);
  }
  state.counters["events"] = double(nEvents);
}
BENCHMARK(BM_FinishTakeFullMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1 MB: 16 tracks of notes in running status with controllers; the conversion stops when song
// memory is full, the whole file having been read and checked.
void BM_LoadSmfOneMegabyte(benchmark::State& state) {
  char sz[] = "/tmp/m52600-seqbenchXXXXXX";
  if (!mkdtemp(sz)) std::abort();
  const std::string sPath = std::string(sz) + "/big.mid";
  std::vector<uint8_t> v{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 16, 0x01, 0xE0};
  for (int c = 0; c < 16; ++c) {
    std::vector<uint8_t> vTrack{0x00, uint8_t(0x90 | c), 60, 100};
    while (vTrack.size() < 65000) {
      vTrack.insert(vTrack.end(), {0x3C, uint8_t(40 + c), 0x00});               // 1/8 later: off
      vTrack.insert(vTrack.end(), {0x00, uint8_t(40 + c), 0x64});               // and on again
      vTrack.insert(vTrack.end(), {0x00, uint8_t(0xB0 | c), 0x01, 0x40});       // a controller
      vTrack.insert(vTrack.end(), {0x00, uint8_t(0x90 | c), uint8_t(41 + c), 0x50});
      vTrack.insert(vTrack.end(), {0x3C, uint8_t(41 + c), 0x00});
    }
    vTrack.insert(vTrack.end(), {0x00, 0xFF, 0x2F, 0x00});
    const uint32_t n = uint32_t(vTrack.size());
    v.insert(v.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    v.insert(v.end(), vTrack.begin(), vTrack.end());
  }
  FILE* pf = std::fopen(sPath.c_str(), "wb");
  std::fwrite(v.data(), 1, v.size(), pf);
  std::fclose(pf);
  std::unique_ptr<SongSequencer> po(new SongSequencer());
  po->initialize(64);
  for (auto _ : state) {
    if (po->loadSmf(sPath.c_str()) != 0) state.SkipWithError("load failed");
  }
  state.counters["bytes"] = double(v.size());
  state.counters["events"] = double(po->snapshot().nSongEnd);
  unlink(sPath.c_str());
  rmdir(sz);
}
BENCHMARK(BM_LoadSmfOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
