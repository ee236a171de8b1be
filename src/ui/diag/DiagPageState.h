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
    int ticks = 0;
    uint8_t finished = 0;
    bool checkRunning = false;
  };
  struct SPowerOff {
    int state = 0;  // 0 unplug, 1 push, 2 off
    int ticks = 0;
  };
  struct SAudio {
    int settle = 0, level = 0, noise = 0;
    uint8_t done = 0;
  };
  struct SInternalTest {
    int pageState = 0;  // 0 waiting for the start, 1 waiting for the USB memory, 2 running
    uint8_t uniqueIdDone = 0, batteryHighDone = 0, startBattery = 0, errorShown = 0, startPending = 0;
    int lastUsbState = -1;
  };
  struct SKeyTest {
    int expected = 60, prompt = 60, sounding = 0;
    uint8_t held[kKeys] = {}, soundingKey[kKeys] = {};
    uint8_t done = 0;
  };
  struct SPedal {
    int phase = 0;  // 0 up, 1 down, 2 up again
    int countDown = 0, countUp = 0, ticks = 0;
    uint8_t done = 0;
  };
  struct SJoystick {
    int step[2] = {-1, -1};  // the test page's, the calibration page's
    uint8_t done = 0;
  };
  struct SVolume {
    int state = 0;  // 0..2 the slider, 3 the dial's zero, 4 up 24, 5 down 24
    int position = 0;
    uint8_t requested = 0;
  };
  struct SLcd {
    int step = 0;
    int ticks = 0;
  };

  SMainBoard mainBoard;
  SPowerOff powerOff;
  SAudio audio;
  SInternalTest internalTest;
  SKeyTest keyTest;
  SPedal pedal;
  SJoystick joystick;
  SVolume volume;
  SLcd lcd;
  int switchRow = 0;
};

}  // namespace diag
}  // namespace ui
}  // namespace m52600
