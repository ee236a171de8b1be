#pragma once
// The engine's hook table in tests: every call out of the engine is recorded, in order, and
// what the application would keep (tempo, beats per measure) is kept the same way. It is
// installed before main, so every kit's Start finds a complete table.
#include <string>
#include <vector>

#include "Varix/Interfaces/TMI/EngineHooks.h"

namespace test {

class RecordingEngineHooks {
 public:
  // The recording table (installed already; again after a test installed another).
  static const SEngineHooks& Table();
  static void Install();

  // "name(first,second)" per call, in order (the host hooks and UI posts are not listed).
  static std::vector<std::string>& Calls();
  // The last tempo given to the song sequencer, limited to 30..240 (120 before any).
  static int SongTempo();
  // Beats per measure as the application keeps them (1-9; 4 before any).
  static int BeatsPerMeasure();
};

// Collects what the engine posts to the user interface while it lives; a root that is not
// ready drops the posts, like the user interface's.
class RecordingUiRoot {
 public:
  RecordingUiRoot();
  ~RecordingUiRoot();
  RecordingUiRoot(const RecordingUiRoot&) = delete;
  RecordingUiRoot& operator=(const RecordingUiRoot&) = delete;

  bool m_bReady = true;
  std::vector<ui_core::QueueEntry> m_vEntries;
};

// Clears the recorded calls while it lives (as kits hold it).
class RecordingEngineCalls {
 public:
  RecordingEngineCalls() { RecordingEngineHooks::Calls().clear(); }
  static std::vector<std::string>& Calls() { return RecordingEngineHooks::Calls(); }
};

}  // namespace test
