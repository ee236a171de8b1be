#include "services/KeyScannerLink.h"

#include <string>

#include "app/BoardRoot.h"
#include "services/KeyScannerLinkObject.h"

namespace {
// Made on first use and never destroyed: a power-off started from a frame runs on a detached
// thread that may outlast the link's.
CKeyScannerLink& Link() {
  static CKeyScannerLink* const s_poLink = new CKeyScannerLink();
  return *s_poLink;
}
}  // namespace

void keyScannerThread() { Link().Run(); }
bool isKeyScannerReady() { return Link().IsReady(); }
bool isKeyScannerEnded() { return Link().IsEnded(); }
void stopKeyScannerThread() { Link().Stop(); }

void keyScannerSend(const uint8_t* pbyBytes, size_t uCount) { Link().Send(pbyBytes, uCount); }

void keyScannerSendStart() {
  const uint8_t byStart = 0xFA;
  keyScannerSend(&byStart, 1);
}

uint32_t keyScannerDroppedSendCount() { return Link().DroppedSendCount(); }

void keyScannerParseInput(const uint8_t* pbyBytes, size_t uCount) { Link().ParseInput(pbyBytes, uCount); }
bool isKeyScannerPowerOffRunning() { return Link().IsPowerOffRunning(); }
void resetKeyScannerParser() { Link().ResetParser(); }

const char* keyScannerLinePath() {
  static const std::string s_sPath = app::boardPath("/dev/ttymxc1");
  return s_sPath.c_str();
}
