#pragma once
// The process-wide state of the diagnosis pages, one record per page that keeps state beyond
// its fields. Each page resets its record in its constructor, so re-entering a page restarts
// its test. UI thread only: the pages and the key test run there.
#include <cstdint>

namespace m52600 {
namespace ui {
namespace diag {

struct SDiagPageState {
  static constexpr int kKeys = 61;

  struct SMainBoard {
    int m_nTicks = 0;
    uint8_t m_byFinished = 0;
    bool m_bCheckRunning = false;
  };
  struct SPowerOff {
    int m_nState = 0;  // 0 unplug, 1 push, 2 off
    int m_nTicks = 0;
  };
  struct SAudio {
    int m_nSettle = 0, m_nLevel = 0, m_nNoise = 0;
    uint8_t m_byDone = 0;
  };
  struct SInternalTest {
    int m_nPageState = 0;  // 0 waiting for the start, 1 waiting for the USB memory, 2 running
    uint8_t m_byUniqueIdDone = 0, m_byBatteryHighDone = 0, m_byStartBattery = 0, m_byErrorShown = 0, m_byStartPending = 0;
    int m_nLastUsbState = -1;
  };
  struct SKeyTest {
    int m_nExpected = 60, m_nPrompt = 60, m_nSounding = 0;
    uint8_t m_abyHeld[kKeys] = {}, m_abySoundingKey[kKeys] = {};
    uint8_t m_byDone = 0;
  };
  struct SPedal {
    int m_nPhase = 0;  // 0 up, 1 down, 2 up again
    int m_nCountDown = 0, m_nCountUp = 0, m_nTicks = 0;
    uint8_t m_byDone = 0;
  };
  struct SJoystick {
    int m_anStep[2] = {-1, -1};  // the test page's, the calibration page's
    uint8_t m_byDone = 0;
  };
  struct SVolume {
    int m_nState = 0;  // 0..2 the slider, 3 the dial's zero, 4 up 24, 5 down 24
    int m_nPosition = 0;
    uint8_t m_byRequested = 0;
  };
  struct SLcd {
    int m_nStep = 0;
    int m_nTicks = 0;
  };

  SMainBoard m_oMainBoard;
  SPowerOff m_oPowerOff;
  SAudio m_oAudio;
  SInternalTest m_oInternalTest;
  SKeyTest m_oKeyTest;
  SPedal m_oPedal;
  SJoystick m_oJoystick;
  SVolume m_oVolume;
  SLcd m_oLcd;
  int m_nSwitchRow = 0;
};

}  // namespace diag
}  // namespace ui
}  // namespace m52600
