#pragma once
// The UI thread and the tick thread. The UI thread builds the root for the boot mode, then
// drains its queue every 2.2 ms; the tick thread posts a tick every 50 ms.
namespace m52600 {
namespace ui {

class Interface;

// Blocks SIGALRM in the calling thread and in every thread it starts later; main calls it
// before it starts any thread, so only the tick thread ever takes the timer's signal.
void blockTickSignal();

// 0 builds the normal root, 1 the diagnosis root, anything else nothing. The root becomes
// current only once it is built.
void createInterface(int kind, bool startWithVersionPage = false);
Interface* currentRoot();
void processMessages();
// createInterface for the boot mode, then the tick thread.
void createUi(bool diagnosis, bool startWithVersionPage);
// The UI thread's body: createUi, ready, then the drain loop for ever.
void uiThreadMain(bool diagnosis, bool startWithVersionPage);
bool isUiReady();
// Takes SIGALRM by sigwaitinfo and posts the tick on its own thread, for ever.
void tickThreadMain();

// Destroys the current root and resets the page manager (tests only).
void destroyInterfaceForTests();

}  // namespace ui
}  // namespace m52600
