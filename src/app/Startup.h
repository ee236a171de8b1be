#pragma once
// The process's start-up on the main thread: device data, MIDI devices, the input threads
// and the panel, the preset data (outside the special boot modes), audio, the key scanner
// and its firmware, versions, the user interface and the script host; then the version
// block, and the engine pump until the shell script has returned.
#include <string>

// The script host is up (set once by the script thread); gates the MIDI hub's outputs.
bool isApplicationReady();
void setApplicationReady();
// Asks the engine pump to leave its loop after its current cycle (once, by the script thread).
void requestEnginePumpStop();

namespace app {

bool isEnginePumpStopRequested();
// Clears both flags; for tests that start up more than once in a process.
void resetStartupFlags();

// The whole start-up through the installed services, then the run loop with runPump (the
// engine pump unless a test gives another). Returns 0 once the script has ended and the
// pump has stopped; the caller flushes and ends the process without running destructors
// under the live threads.
int startUp(void (*pfnRunPump)() = nullptr);

// The flashing line for the key scanner, with the board root.
std::string keyScannerFlashLine();

// Waits until ready() holds, sleeping pollMs between polls; after 5 s, and every 5 s after,
// prints which step still waits.
void waitFor(const char* pszStep, bool (*pfnReady)(), int nPollMs);

}  // namespace app
