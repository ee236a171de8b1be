#include "audio/MetronomePeers.h"

#include <atomic>

namespace audio {
namespace {
std::atomic<int> g_timeSigIndex{5};  // the application state's start value (4/4)
BeatClockState g_beatClock;
}  // namespace

int metronomeTimeSigIndexSetting() { return g_timeSigIndex.load(std::memory_order_relaxed); }
void storeMetronomeTimeSigIndexSetting(int index) { g_timeSigIndex.store(index, std::memory_order_relaxed); }

void beatClockMeter(int numerator, int denominator) {
  g_beatClock.numerator = numerator;
  g_beatClock.denominator = denominator;
}
void beatClockUnit(int denominator) { g_beatClock.unit = denominator; }
void beatClockRestartAtBar() { ++g_beatClock.restarts; }

int songNumBeats() { return 4; }
int songBeatNote() { return 4; }

const BeatClockState& beatClockState() { return g_beatClock; }

}  // namespace audio
