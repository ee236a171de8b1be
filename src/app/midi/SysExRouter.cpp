#include "app/midi/SysExRouter.h"

#include <atomic>
#include <cstring>

#include "app/Services.h"
#include "tonegen/ToneGenerator.h"

namespace app {
namespace midi {
namespace {

std::atomic<uint8_t> g_byJigId{kDefaultJigManufacturerId};

constexpr uint8_t kGsId = 0x41, kXgId = 0x43, kUniversalNonRealTime = 0x7E, kUniversalRealTime = 0x7F;
const uint8_t kGsReset[] = {0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};           // bytes 3-9
const uint8_t kXgSystemOn[] = {0x4C, 0x00, 0x00, 0x7E, 0x00};                   // bytes 3-7
const uint8_t kKernelVersionQuery[] = {0x23, 0x23, 0x07, 0x7F, 0x70, 0x00, 0x00};  // bytes 2-8

// One whole message, F0 at [0] and its F7 at [n - 1].
struct Message {
  const uint8_t* m_pkby;
  size_t m_n;
  // The standard message of exactly n bytes whose bytes from `first` on are `bytes`.
  template <size_t N>
  bool is(size_t uLength, size_t uFirst, const uint8_t (&rkaby)[N]) const {
    return m_n == uLength && uFirst + N < m_n && std::memcmp(m_pkby + uFirst, rkaby, N) == 0;
  }
  uint8_t operator[](size_t i) const { return m_pkby[i]; }
};

// Calls fn for every message F0 ... F7 of the data. A message cut by another status byte
// (an F0 starts the next one) or by the end of the data is left out.
template <class Fn>
void ForEachMessage(const uint8_t* pkby, size_t uLength, Fn&& fn) {
  if (!pkby) return;
  size_t i = 0;
  while (i < uLength) {
    if (pkby[i] != 0xF0) {
      ++i;
      continue;
    }
    size_t uEnd = i + 1;
    while (uEnd < uLength && pkby[uEnd] < 0x80) ++uEnd;
    if (uEnd == uLength) return;
    if (pkby[uEnd] == 0xF7) {
      fn(Message{pkby + i, uEnd - i + 1});
      ++uEnd;
    }
    i = uEnd;
  }
}

tonegen::CToneGenerator* ToneGenerator() { return tonegen::g_pToneGenerator.load(std::memory_order_acquire); }

void RouteOne(const Message& rk) {
  if (rk.m_n < 4) return;
  tonegen::CToneGenerator* poTg = ToneGenerator();
  const uint8_t byId = rk[1];
  if (byId == kGsId) {
    if (rk.is(11, 3, kGsReset)) {
      if (poTg) poTg->gsReset();
    } else if (rk[2] == 0x10 && rk.m_n >= 5) {
      if (poTg) poTg->putSysEx(rk.m_pkby, int(rk.m_n), 0);
    }
  } else if (byId == kXgId) {
    if (rk[2] >= 0x10 && rk[2] <= 0x1F && rk.is(9, 3, kXgSystemOn)) {
      if (poTg) poTg->xgSystemOn();
    } else if (rk.m_n >= 9 && rk[2] == 0x10 && rk[3] == 0x4C && rk[4] == 0x08) {
      if (poTg) poTg->putSysEx(rk.m_pkby, int(rk.m_n), 0);
    }
  } else if (byId == kUniversalNonRealTime) {
    // F0 7E 7F 09 01 F7: GM System On. The identity request (06 01) is not answered.
    if (rk.m_n == 6 && rk[2] == 0x7F && rk[3] == 0x09 && rk[4] == 0x01) {
      if (poTg) poTg->gmSystemOn();
    }
  } else if (byId == kUniversalRealTime) {
    // F0 7F dd 04 01 lsb msb F7: master volume; F0 7F dd 04 03 lsb msb F7: master fine tuning.
    if (rk.m_n == 8 && rk[3] == 0x04) {
      if (rk[4] == 0x01)
        services().audioVolume->setMasterVolume(float(rk[6]) * 0.007874016f);
      else if (rk[4] == 0x03 && poTg)
        poTg->setMasterFineTune(rk[5], rk[6]);
    }
  } else if (byId == jigManufacturerId()) {
    if (rk.is(10, 2, kKernelVersionQuery)) services().diagnosis->sendKernelVersion();
  }
}

// F0 id 22 22 cmd ... F7: the jig's command header on every message.
void ParseJigOne(const Message& rk) {
  if (rk.m_n < 6 || rk[1] != jigManufacturerId() || rk[2] != 0x22 || rk[3] != 0x22) return;
  Diagnosis& roDiag = *services().diagnosis;
  switch (rk[4]) {
    case 0x07: {
      if (rk.m_n < 10) return;
      const int nCode = rk[5] * 256 + rk[6], nValue = rk[7] * 256 + rk[8];
      if (nCode >= 0x100 && nCode <= 0x107)
        roDiag.sendUniqueIdByte(nCode, nValue);
      else if (nCode == 0)
        roDiag.startInternalTest();
      else if (nCode == 1)
        roDiag.setAmplifierOn(nValue != 0);
      return;
    }
    case 0x70:
      if (rk.m_n > 8 && rk[5] == 1) roDiag.setJigParameters(rk[6], rk[7]);
      return;
    case 0x03:
      if (rk.m_n < 7) return;
      switch (rk[5]) {
        case 0x00: roDiag.nextStep(); return;
        case 0x01: roDiag.previousStep(); return;
        case 0x02: roDiag.nextTest(); return;
        case 0x03: roDiag.previousTest(); return;
        case 0x10:
          if (rk.m_n >= 9) roDiag.setJigValue(rk[6], rk[7]);
          return;
        case 0x11:
          if (rk.m_n >= 9) roDiag.selectTest(rk[6], rk[7]);
          return;
        default: return;
      }
    default:
      return;
  }
}

}  // namespace

bool setJigManufacturerId(uint8_t byId) {
  if (byId == 0 || byId > 0x7D) return false;
  g_byJigId.store(byId, std::memory_order_relaxed);
  return true;
}

uint8_t jigManufacturerId() { return g_byJigId.load(std::memory_order_relaxed); }

}  // namespace midi
}  // namespace app

void routeSysExToToneGenerator(const uint8_t* pkbyMessage, size_t uLength) {
  app::midi::ForEachMessage(pkbyMessage, uLength, &app::midi::RouteOne);
}

void parseSysExByte(const uint8_t* pkbyMessage, size_t uLength) {
  app::midi::ForEachMessage(pkbyMessage, uLength, &app::midi::ParseJigOne);
}

namespace api {
namespace midi {
void inSysEx(int, const uint8_t* pkbyMessage, size_t uLength) {
  if (!pkbyMessage || uLength == 0) return;
  if (app::isSpecialBootMode()) {
    app::services().diagnosis->markJigReply();
    parseSysExByte(pkbyMessage, uLength);
  } else {
    routeSysExToToneGenerator(pkbyMessage, uLength);
  }
}
}  // namespace midi
}  // namespace api
