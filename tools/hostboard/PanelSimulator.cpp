/*
 * Plays the front panel at the far end of a pseudo-terminal. A background thread polls the line,
 * hands the bytes to the screen and then assembles them into frames, which update a model under
 * one mutex. Waiting callers are woken after each frame and each chunk read, and a status request
 * is answered from the same thread. The input methods write their three-byte messages straight to
 * the line from the caller's thread.
 */
#include "hostboard/PanelSimulator.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <cstring>
#include <cstdio>

namespace hostboard {

// Leaves both arguments as they were unless the file yields two numbers, so the caller fills in
// its defaults first. It is read again at each answer, so an image flashed during a run shows up
// at the next status request.
void PanelSimulator::reportedVersion(int& rnMajor, int& rnMinor) const {
  std::ifstream oIn(m_sFlashedVersionFile);
  int nMajor = 0, nMinor = 0;
  if (oIn >> nMajor >> nMinor) {
    rnMajor = nMajor;
    rnMinor = nMinor;
  }
}

PanelSimulator::PanelSimulator(const std::string& sBoardRoot, const Options& rkOptions)
    : m_sFlashedVersionFile(sBoardRoot + "/var/firmware/panel"), m_oLine(sBoardRoot + "/dev/ttymxc2"), m_tOptions(rkOptions) {
  if (m_oLine.ok() && rkOptions.writeScreenFile) m_pScreenFile.reset(new ScreenFile(m_oScreen, sBoardRoot + "/host/screen.txt"));
  // Started last, because run() uses the line, the options and the screen at once. Without a
  // working line there is no thread, and ok() tells the caller.
  if (m_oLine.ok()) m_oThread = std::thread([this] { run(); });
}

PanelSimulator::~PanelSimulator() {
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_bStop = true;
  }
  // run() looks at the stop flag between short waits, so the join ends soon. It must come before
  // the members the thread uses are destroyed.
  if (m_oThread.joinable()) m_oThread.join();
}

void PanelSimulator::setSilent(bool bSilent) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_tOptions.silent = bSilent;
}

void PanelSimulator::pauseReading(bool bPaused) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_bPaused = bPaused;
}

void PanelSimulator::send(std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> v(bytes);
  m_oLine.write(v.data(), v.size());
}

void PanelSimulator::pressSwitch(int id, bool down) { send({0x80, uint8_t(id & 0x7F), uint8_t(down ? 0x7F : 0)}); }
// A negative turn travels as seven-bit two's complement: -1 is sent as 7F and -2 as 7E.
void PanelSimulator::turnDial(int id, int delta) { send({0x90, uint8_t(id & 0x7F), uint8_t(delta & 0x7F)}); }
// Fourteen bits go as two seven-bit halves, high half first: 8192 is sent as 40 00.
void PanelSimulator::moveSlider(int value14) { send({0xA0, uint8_t(value14 >> 7 & 0x7F), uint8_t(value14 & 0x7F)}); }
void PanelSimulator::moveJoystickX(int value14) { send({0xA1, uint8_t(value14 >> 7 & 0x7F), uint8_t(value14 & 0x7F)}); }
void PanelSimulator::moveJoystickY(int value14) { send({0xA2, uint8_t(value14 >> 7 & 0x7F), uint8_t(value14 & 0x7F)}); }
void PanelSimulator::sendRaw(const std::vector<uint8_t>& bytes) { m_oLine.write(bytes.data(), bytes.size()); }

PanelModel PanelSimulator::model() const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tModel;
}

bool PanelSimulator::waitFor(const std::function<bool(const PanelModel&)>& pred, int timeoutMs) const {
  std::unique_lock<std::mutex> oLock(m_oMutex);
  // The predicate runs with m_oMutex held, so it must not call model() or another method that
  // locks it.
  return m_oChanged.wait_for(oLock, std::chrono::milliseconds(timeoutMs), [&] { return pred(m_tModel); });
}

void PanelSimulator::onFrame(std::function<void(const std::vector<uint8_t>&)> fn) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_fnOnFrame = std::move(fn);
}

std::string PanelSimulator::hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char sz[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The four-byte buffer just holds a blank, two digits and the terminating zero.
    std::snprintf(sz, sizeof sz, i ? " %02X" : "%02X", bytes[i]);
    s += sz;
  }
  return s;
}

void PanelSimulator::run() {
  uint8_t aby[512];
  for (;;) {
    bool bPaused;
    {
      std::lock_guard<std::mutex> oLock(m_oMutex);
      if (m_bStop) return;
      bPaused = m_bPaused;
    }
    if (bPaused) {
      usleep(2000);
      continue;
    }
    pollfd tPoll{m_oLine.master(), POLLIN, 0};
    const int nReady = poll(&tPoll, 1, 5);
    // Done on each unpaused round, even with nothing to read, so that an LED flash ends on the
    // screen without further input.
    m_oScreen.refresh();
    if (nReady <= 0) continue;
    const ssize_t n = read(m_oLine.master(), aby, sizeof aby);
    if (n <= 0) continue;
    m_oScreen.feed(aby, size_t(n));
    for (ssize_t i = 0; i < n; ++i) take(aby[i]);
    {
      std::lock_guard<std::mutex> oLock(m_oMutex);
      // Counted after the screen and the model have taken the bytes, so whoever waits for a count
      // can then look at either.
      m_tModel.bytesRead += uint32_t(n);
    }
    m_oChanged.notify_all();
  }
}

// Frames: F0, length L, group, command, L data bytes. Bytes before an F0 are stray.
void PanelSimulator::take(uint8_t by) {
  if (m_vFrame.empty() && by != 0xF0) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    ++m_tModel.strayBytes;
    return;
  }
  m_vFrame.push_back(by);
  // The second byte must be there before it is used as the length. F0 01 7F 00 01 is complete at 1
  // + 4 = 5 bytes.
  if (m_vFrame.size() < 2 || m_vFrame.size() < size_t(m_vFrame[1]) + 4) return;
  std::vector<uint8_t> vFrame;
  // Empties the assembly buffer, so the next byte starts a new frame.
  vFrame.swap(m_vFrame);
  bool bAnswer = false;
  std::function<void(const std::vector<uint8_t>&)> fnOnFrame;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (m_tOptions.keepFrames) m_tModel.frames.push_back(vFrame);
    apply(vFrame);
    bAnswer = vFrame == std::vector<uint8_t>{0xF0, 0x01, 0x7F, 0x00, 0x01} && !m_tOptions.silent;
    // The callback is copied under the lock and called after it is released, so it may call
    // model() itself. It runs before the status answer is sent.
    fnOnFrame = m_fnOnFrame;
  }
  m_oChanged.notify_all();
  if (fnOnFrame) fnOnFrame(vFrame);
  if (bAnswer) {
    int nMajor = m_tOptions.versionMajor, nMinor = m_tOptions.versionMinor;
    reportedVersion(nMajor, nMinor);
    send({0xE0, 0x01, uint8_t(m_tOptions.bootMode & 0x7F), 0xE0, 0x10, uint8_t(nMajor & 0x7F), 0xE0, 0x20,
          uint8_t(nMinor & 0x7F)});
  }
}

// The caller holds m_oMutex and passes a complete frame, so the four header bytes exist. A group
// or length that matches no branch changes nothing here.
void PanelSimulator::apply(const std::vector<uint8_t>& f) {
  PanelModel& m = m_tModel;
  const uint8_t byGroup = f[2];
  const uint8_t byCommand = f[3];
  const size_t uLength = f[1];
  uint8_t d[0x80] = {};  // the data, zero beyond a short frame's end
  for (size_t i = 0; i < uLength && i < sizeof d; ++i) d[i] = f[4 + i];
  // Character codes arrive low byte first: 31 01 becomes 0x131.
  auto Code = [&](size_t i) { return uint16_t(d[i] | d[i + 1] << 8); };
  if (byGroup == 0x7F && uLength == 1) {
    if (byCommand == 0) ++m.statusRequests;
    if (byCommand == 1) ++m.startups;
    if (byCommand == 2) ++m.powerOffs;
    return;
  }
  if (byGroup == 0x0E && uLength == 2) {
    const int i = d[0];
    // The index comes off the line, so it is checked before it reaches the arrays.
    const bool bLed = i < PanelModel::kLeds;
    if (byCommand == 0 && bLed) m.ledLevel[i] = 0;
    if (byCommand == 1 && bLed) m.ledLevel[i] = d[1];
    if (byCommand == 2 && bLed) m.ledBlink[i] = d[1] != 0;
    if (byCommand == 4 && bLed) ++m.ledStoredMark[i];
    if (byCommand == 6 && bLed) ++m.ledFlashes[i];
    return;
  }
  if (byGroup == 0x0F) {
    if (byCommand == 0 && uLength == 1) m.analogCommand0 = d[0];
    if (byCommand == 1 && uLength == 1) m.joystickStep = d[0];
    if (byCommand == 1 && uLength == 13) m.joystickCalibration.assign(d, d + 13);
    return;
  }
  if (byGroup != 0x0C) return;
  switch (byCommand) {
    // Clearing is counted here and the model's other fields keep their values; the Screen resets
    // its own copy of the display.
    case 0: ++m.clearAllCount; break;
    case 1: m.allOn = d[0]; break;
    case 3: m.batteryBars = d[0]; m.batteryAlert = d[1]; break;
    case 4: m.usb = d[0]; m.usbBlink = d[1]; break;
    case 5: if (d[0] < 11) m.menu[d[0]] = d[1]; break;
    case 6: for (int i = 0; i < 3; ++i) m.tempo[i] = Code(2 * i); break;
    case 7: m.noteAndEqual = d[0]; break;
    case 8: m.tempoLock = d[0]; break;
    case 9: m.beat = d[0]; break;
    case 10: for (int i = 0; i < 3; ++i) m.measure[i] = Code(2 * i); m.measureFlags = d[6]; break;
    case 11: m.chordRoot = Code(0); m.chordBass = Code(2); m.chordFlags = uint32_t(d[4] | d[5] << 8 | d[6] << 16 | uint32_t(d[7]) << 24); break;
    case 12: m.bank = Code(0); break;
    case 13: for (int i = 0; i < 3; ++i) m.upper[i] = Code(2 * i); break;
    case 14: for (int i = 0; i < 3; ++i) m.lower[i] = Code(2 * i); break;
    case 15: m.cursors = d[0]; break;
    case 16: m.outline = d[0]; break;
    // The mask keeps the key inside the 128 marks.
    case 17: m.keyMark[d[0] & 0x7F] = false; ++m.keyMarkFrames; break;
    case 18: m.keyMark[d[0] & 0x7F] = true; ++m.keyMarkFrames; break;
    case 19: m.splitPoint = d[0]; break;
    // A frame shorter than 65 columns leaves the remaining columns as they were.
    case 20: for (size_t i = 0; i < uLength && i < 65; ++i) m.upperLine[i] = d[i]; break;
    case 21: for (size_t i = 0; i < uLength && i < 65; ++i) m.lowerLine[i] = d[i]; break;
    case 22: m.nameBlink = d[0]; break;
    case 23: m.soundNameBlink = d[0]; break;
    default: break;
  }
}

}  // namespace hostboard
