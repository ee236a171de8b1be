/*
 * Plays the key scanner's side of the serial line. A thread reads the console's bytes one at a
 * time, builds commands from them, records them in the log and answers requests from the current
 * options, while callers send key, pedal and battery messages from their own threads. One mutex
 * guards the log, the options and the stop flag; each received byte wakes those waiting on the
 * log.
 */
#include "hostboard/KeyScannerSimulator.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace hostboard {

void KeyScannerSimulator::reportedVersion(int& rnMajor, int& rnMinor) const {
  std::ifstream oIn(m_sFlashedVersionFile);
  int nMajor = 0, nMinor = 0;
  // Both numbers must be read before either is handed over; otherwise the caller's values stay.
  // The file is opened at each request, so a version written meanwhile is reported.
  if (oIn >> nMajor >> nMinor) {
    rnMajor = nMajor;
    rnMinor = nMinor;
  }
}

KeyScannerSimulator::KeyScannerSimulator(const std::string& sBoardRoot, const Options& rkOptions)
    : m_sFlashedVersionFile(sBoardRoot + "/var/firmware/keyscanner"), m_oLine(sBoardRoot + "/dev/ttymxc1"), m_tOptions(rkOptions) {
  // Started in the body, when every member is initialised; without a line there is no thread,
  // hence the joinable() test in the destructor.
  if (m_oLine.ok()) m_oThread = std::thread([this] { run(); });
}

KeyScannerSimulator::~KeyScannerSimulator() {
  {
    // Released before the join: run() takes the same mutex to see the flag, and would otherwise
    // never end.
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_bStop = true;
  }
  if (m_oThread.joinable()) m_oThread.join();
}

void KeyScannerSimulator::setAnswersVersion(bool bAnswers) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_tOptions.answersVersion = bAnswers;
}

void KeyScannerSimulator::send(std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> v(bytes);
  m_oLine.write(v.data(), v.size());
}

// Masked to MIDI's ranges: note 60 with velocity 100 on channel 0 is sent as 90 3C 64.
void KeyScannerSimulator::keyOn(int note, int velocity, int channel) {
  send({uint8_t(0x90 | (channel & 0x0F)), uint8_t(note & 0x7F), uint8_t(velocity & 0x7F)});
}
void KeyScannerSimulator::keyOff(int note, int channel) {
  send({uint8_t(0x80 | (channel & 0x0F)), uint8_t(note & 0x7F), 0x40});
}
// Low seven bits first: 8192 goes out as E0 00 40.
void KeyScannerSimulator::sendPedal(int value14) { send({0xE0, uint8_t(value14 & 0x7F), uint8_t(value14 >> 7 & 0x7F)}); }
void KeyScannerSimulator::sendBattery(int value14) { send({0xE1, uint8_t(value14 & 0x7F), uint8_t(value14 >> 7 & 0x7F)}); }
void KeyScannerSimulator::sendDcJack(int state) { send({0xB0, 0x00, uint8_t(state & 0x7F)}); }

// What is played is the controller's state from then on: later requests are answered with it.
void KeyScannerSimulator::pedal(int value14) {
  // Stored before it is sent, so a request handled after the message is answered with the new
  // value.
  setState(&Options::pedal, value14);
  sendPedal(value14);
}
void KeyScannerSimulator::battery(int value14) {
  setState(&Options::battery, value14);
  sendBattery(value14);
}
void KeyScannerSimulator::dcJack(int state) {
  setState(&Options::dcJack, state);
  sendDcJack(state);
}
void KeyScannerSimulator::setState(int Options::*pnField, int value) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_tOptions.*pnField = value;
}
void KeyScannerSimulator::power(bool down) { send({0xB0, 0x01, uint8_t(down ? 1 : 0)}); }
void KeyScannerSimulator::sendRaw(const std::vector<uint8_t>& bytes) { m_oLine.write(bytes.data(), bytes.size()); }

KeyScannerLog KeyScannerSimulator::log() const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_tLog;
}

// The predicate runs with the mutex held, so it must not call log() or another locking method. It
// is tested before the first wait, so something already logged counts.
bool KeyScannerSimulator::waitFor(const std::function<bool(const KeyScannerLog&)>& pred, int timeoutMs) const {
  std::unique_lock<std::mutex> oLock(m_oMutex);
  return m_oChanged.wait_for(oLock, std::chrono::milliseconds(timeoutMs), [&] { return pred(m_tLog); });
}

void KeyScannerSimulator::run() {
  uint8_t aby[256];
  for (;;) {
    {
      std::lock_guard<std::mutex> oLock(m_oMutex);
      if (m_bStop) return;
    }
    pollfd tPoll{m_oLine.master(), POLLIN, 0};
    // The 5 ms limit bounds how long the destructor waits for a quiet line.
    if (poll(&tPoll, 1, 5) <= 0) continue;
    const ssize_t n = read(m_oLine.master(), aby, sizeof aby);
    for (ssize_t i = 0; i < n; ++i) take(aby[i]);
  }
}

// Commands: FA alone; FC FC; C0, D0, D1, D2 with one data byte.
void KeyScannerSimulator::take(uint8_t by) {
  Options tOptions;
  bool bVersion = false, bDcJack = false, bBattery = false, bPedal = false;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_tLog.received.push_back(by);
    // Copied under the lock, so the answers below are written without holding it.
    tOptions = m_tOptions;
    if (by == 0xFA) {
      ++m_tLog.starts;
      m_vCommand.clear();
    } else if (by == 0xFC) {
      // The first FC is only held; a second one directly after it counts as a power-off, and a
      // third begins a new pair.
      if (!m_vCommand.empty() && m_vCommand[0] == 0xFC) {
        ++m_tLog.powerOffs;
        m_vCommand.clear();
      } else {
        m_vCommand.assign(1, by);
      }
    } else if (by & 0x80) {
      // A new command byte replaces an unfinished one.
      m_vCommand.assign(1, by);
    } else if (m_vCommand.size() == 1) {
      const uint8_t byCommand = m_vCommand[0];
      // Cleared after one data byte: in D0 01 00 the last byte is logged but asks for nothing.
      m_vCommand.clear();
      if (byCommand == 0xC0) m_tLog.velocityCurves.push_back(by);
      // The comparison holds after the increment, so this counts the request and marks it for an
      // answer in one step.
      if (byCommand == 0xD2 && by == 0) bVersion = ++m_tLog.versionRequests > 0;
      if (byCommand == 0xD1 && by == 0) bDcJack = ++m_tLog.dcJackRequests > 0;
      if (byCommand == 0xD0 && by == 1) bBattery = ++m_tLog.batteryRequests > 0;
      if (byCommand == 0xD0 && by == 0) bPedal = ++m_tLog.pedalRequests > 0;
    }
  }
  // Comes before the answers, so waitFor() may return while the reply is not yet on the line.
  m_oChanged.notify_all();
  if (bVersion && tOptions.answersVersion) {
    int nMajor = tOptions.versionMajor, nMinor = tOptions.versionMinor;
    reportedVersion(nMajor, nMinor);
    // Minor before major: version 1.5 is sent as A0 05 01.
    send({0xA0, uint8_t(nMinor & 0x7F), uint8_t(nMajor & 0x7F)});
  }
  if (bDcJack) sendDcJack(tOptions.dcJack);
  if (bBattery) sendBattery(tOptions.battery);
  if (bPedal) sendPedal(tOptions.pedal);
}

}  // namespace hostboard
