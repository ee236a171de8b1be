/*
 * Gives the rest of the program plain functions over one shared CPanelLink, and sorts boot modes
 * into ordinary and special. startPanelLink runs the start-up on a detached thread, and
 * isPanelReady tells when that has finished. Sends may be queued earlier, since they only wait in
 * the buffer.
 */
#include "services/PanelLink.h"

#include <pthread.h>

#include <string>

#include "app/BoardRoot.h"
#include "services/PanelLinkObject.h"

namespace {
// Made on first use and never destroyed: the link's detached threads use it until the
// process ends.
CPanelLink& Link() {
  // The language makes this initialisation happen once, even when several threads make the first
  // call together.
  static CPanelLink* const s_poLink = new CPanelLink();
  return *s_poLink;
}
}  // namespace

void panelLinkThread() { Link().RunStartUp(); }

void startPanelLink() {
  pthread_t tThread;
  const auto pfnBody = [](void*) -> void* {
    panelLinkThread();
    return nullptr;
  };
  // If the thread cannot be created, nothing is started and isPanelReady stays false.
  if (pthread_create(&tThread, nullptr, pfnBody, nullptr) == 0) pthread_detach(tThread);
}

bool isPanelReady() { return Link().IsReady(); }

void panelSend(const uint8_t* pbyBytes, size_t uCount) { Link().Send(pbyBytes, uCount); }
uint32_t panelDroppedSendCount() { return Link().DroppedSendCount(); }
// Leaves out bytes already moved to the transmit thread's staging buffer.
size_t panelPendingBytes() { return Link().PendingBytes(); }
uint32_t panelQueuedByteCount() { return Link().QueuedByteCount(); }
uint32_t panelWrittenByteCount() { return Link().WrittenByteCount(); }

void panelParseInput(const uint8_t* pbyBytes, size_t uCount) { Link().ParseInput(pbyBytes, uCount); }
void panelRepostMasterVolume() { Link().RepostMasterVolume(); }
void resetPanelParser() { Link().ResetParser(); }

int getBootMode() { return Link().BootMode(); }
void setBootMode(int nMode) { Link().SetBootMode(nMode); }
void resetBootMode() { Link().ResetBootMode(); }
bool isSpecialBootMode() { return isSpecialBootMode(getBootMode()); }
// Modes 0, 2, 3, 4 and 7 are ordinary, and so is the unknown mode 127 that holds until the panel
// answers.
bool isSpecialBootMode(int nMode) {
  switch (nMode) {
    case 1:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      return true;
    default:
      return false;
  }
}

int getPanelVersionMajor() { return Link().VersionMajor(); }
int getPanelVersionMinor() { return Link().VersionMinor(); }
void setPanelVersionMajor(int n) { Link().SetVersionMajor(n); }
void setPanelVersionMinor(int n) { Link().SetVersionMinor(n); }
void resetPanelVersion() { Link().ResetVersion(); }

const char* panelLinePath() {
  // The string is static so that the returned pointer stays valid after the call.
  static const std::string s_sPath = app::boardPath("/dev/ttymxc2");
  return s_sPath.c_str();
}
