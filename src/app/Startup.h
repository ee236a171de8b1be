#pragma once
// The process's start-up on the main thread: device data, MIDI devices, the input threads
// and the panel, the preset data (outside the special boot modes), audio, the key scanner
// and its firmware, versions, the user interface and the script host; then the version
// block, and the engine pump until the shell script has returned.
#include <string>

#include "app/AppReady.h"

namespace app {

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
