#pragma once
// Two flags of the process's life that threads other than the main one read: the script host
// is up, and the engine pump is asked to stop.

// The script host is up (set once by the script thread); gates the MIDI hub's outputs.
bool isApplicationReady();
void setApplicationReady();
// Asks the engine pump to leave its loop after its current cycle (once, by the script thread).
void requestEnginePumpStop();

namespace app {

bool isEnginePumpStopRequested();
// Clears both flags; for tests that start up more than once in a process.
void resetStartupFlags();

}  // namespace app
