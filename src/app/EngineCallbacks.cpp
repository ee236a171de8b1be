#include "app/EngineCallbacks.h"

namespace {
app::EngineCallState g_state;
app::EngineCallObserver g_observer = nullptr;

void report(const char* name, int first, int second) {
  if (g_observer) g_observer(app::EngineCall{name, first, second});
}

int denominatorOf(int denominatorExp) {
  return denominatorExp >= 0 && denominatorExp < 31 ? 1 << denominatorExp : 0;
}
}  // namespace

void notifyTimeSignature(int numerator, int denominatorExp) {
  report("notifyTimeSignature", numerator, denominatorExp);
  g_state.metronomeNumerator = numerator;
  g_state.metronomeDenominator = denominatorOf(denominatorExp);
  setBeatsPerMeasure(numerator);
}

void setBeatsPerMeasure(int numerator) {
  report("setBeatsPerMeasure", numerator, 0);
  if (numerator >= 1 && numerator <= 9) g_state.beatsPerMeasure = numerator;
}

int beatClockSyncToArrangerBeat() {
  report("beatClockSyncToArrangerBeat", 0, 0);
  return 0;
}

namespace api {
namespace sequencer {

void setSeqTimeSignature(int numerator, int denominatorExp) {
  report("setSeqTimeSignature", numerator, denominatorExp);
  const int denominator = denominatorOf(denominatorExp);
  if (numerator < 1 || numerator > 16 || denominator < 1 || denominator > 16) return;
  g_state.seqNumerator = numerator;
  g_state.seqDenominator = denominator;
}

void tellArrangerBeatPosition(int beat, int denominatorExp) { report("tellArrangerBeatPosition", beat, denominatorExp); }

}  // namespace sequencer
namespace style {
void updateStyleData() { report("updateStyleData", 0, 0); }
}  // namespace style
}  // namespace api

namespace app {
const EngineCallState& engineCallState() { return g_state; }
void setEngineCallObserver(EngineCallObserver observer) { g_observer = observer; }
void reportEngineCall(const char* name, int first, int second) { report(name, first, second); }
}  // namespace app
