/*
 * Remembers the state of each panel switch and turns a long press into held and repeat messages.
 * setSwitchState records a state, and each call of repeatSwitches adds a tick to the switches that
 * are down; when a count passes its limit, the switch changes state and the change is posted. The
 * fields are relaxed atomics, each read and written by itself.
 */
#include "ui/SwitchState.h"

#include <atomic>

#include "ui/core/PostMessage.h"

namespace m52600 {
namespace ui {
namespace {

struct SwitchEntry {
  std::atomic<uint8_t> state{0};
  std::atomic<uint8_t> ticks{0};
  std::atomic<uint8_t> id{0};
};

// The count must pass the limit: a press becomes held on the 10th tick, then repeats every 5th, at
// ticks 15, 20 and 25.
constexpr int kTicksToHeld = 9;
constexpr int kTicksToRepeat = 4;

struct SwitchTable {
  SwitchTable() {
    // The id matches the index and must fit in a byte; clearSwitchStates leaves it alone.
    for (int i = 0; i < kSwitchCount; ++i) entries[i].id.store(uint8_t(i), std::memory_order_relaxed);
  }
  SwitchEntry entries[kSwitchCount];
};
SwitchTable g_table;

bool isValidId(int id) { return id >= 0 && id < kSwitchCount; }
SwitchEntry& entry(int id) { return g_table.entries[id]; }

// Counts one tick in the entry's state; past the limit the entry moves to the next state,
// which is posted, and counts afresh.
void countTick(int id, int limit, int next) {
  SwitchEntry& e = entry(id);
  const int ticks = e.ticks.load(std::memory_order_relaxed) + 1;
  if (ticks > limit) {
    // Stored before the post, so whoever handles the message already finds the new state.
    e.state.store(uint8_t(next), std::memory_order_relaxed);
    postSwitch(id, next);
    e.ticks.store(0, std::memory_order_relaxed);
  } else {
    e.ticks.store(uint8_t(ticks), std::memory_order_relaxed);
  }
}
}  // namespace

bool isValidSwitchMessage(int id, int state) { return isValidId(id) && state >= Switch_Released && state <= Switch_Repeating; }

bool setSwitchState(int id, int state) {
  if (!isValidSwitchMessage(id, state)) return false;
  entry(id).state.store(uint8_t(state), std::memory_order_relaxed);
  // Only a release clears the count, so the next press starts from 0.
  if (state == Switch_Released) entry(id).ticks.store(0, std::memory_order_relaxed);
  return true;
}

int switchState(int id) { return isValidId(id) ? entry(id).state.load(std::memory_order_relaxed) : 0; }
int switchTicks(int id) { return isValidId(id) ? entry(id).ticks.load(std::memory_order_relaxed) : 0; }
// Returns -1 for a bad id, since 0 is a real one.
int switchEntryId(int id) { return isValidId(id) ? entry(id).id.load(std::memory_order_relaxed) : -1; }
bool isSwitchDown(int id) { return switchState(id) != Switch_Released; }
bool isShiftDown() { return isSwitchDown(kSwitchShift); }

void clearSwitchStates() {
  for (SwitchEntry& e : g_table.entries) {
    e.state.store(0, std::memory_order_relaxed);
    e.ticks.store(0, std::memory_order_relaxed);
  }
}

void repeatSwitches() {
  for (int id = 0; id < kSwitchCount; ++id) {
    const int state = entry(id).state.load(std::memory_order_relaxed);
    // A repeating switch goes back into the same state, which posts another repeat each time.
    if (state == Switch_Held || state == Switch_Repeating) countTick(id, kTicksToRepeat, Switch_Repeating);
    else if (state == Switch_Pressed) countTick(id, kTicksToHeld, Switch_Held);
  }
}

}  // namespace ui
}  // namespace m52600
