#pragma once
// The key scanner on the host: behind <root>/dev/ttymxc1 it answers D2 00 with
// A0 minor major, D1 00 with B0 00 state, D0 01 with E1 lo hi (battery) and D0 00 with
// E0 lo hi (pedal); records FA, the velocity curves (C0 n) and the power-off FC FC; and plays
// keys, the pedal, the battery, the DC jack and the POWER button (a pedal, battery or DC-jack
// value played is also what later requests are answered with). Once the flashing stand-in has
// written an image (<root>/var/firmware/keyscanner), it reports that image's version.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostboard/PseudoTerminal.h"

namespace hostboard {

struct KeyScannerLog {
  int starts = 0;                  // FA
  int powerOffs = 0;               // FC FC
  int versionRequests = 0, dcJackRequests = 0, batteryRequests = 0, pedalRequests = 0;
  std::vector<int> velocityCurves;  // the byte after each C0
  std::vector<uint8_t> received;    // every byte, in order
};

class KeyScannerSimulator {
 public:
  struct Options {
    int versionMajor = 1;
    int versionMinor = 5;
    bool answersVersion = true;
    int dcJack = 1;
    int battery = 4112;  // 14 bits
    int pedal = 0;       // 14 bits
  };
  KeyScannerSimulator(const std::string& sBoardRoot, const Options& rkOptions);
  ~KeyScannerSimulator();
  bool ok() const { return m_oLine.ok(); }
  const std::string& error() const { return m_oLine.error(); }

  // A scanner that stops answering the version request (or answers again).
  void setAnswersVersion(bool bAnswers);
  void keyOn(int note, int velocity, int channel = 0);
  void keyOff(int note, int channel = 0);
  void pedal(int value14);
  void battery(int value14);
  void dcJack(int state);
  void power(bool down);
  void sendRaw(const std::vector<uint8_t>& bytes);

  KeyScannerLog log() const;
  bool waitFor(const std::function<bool(const KeyScannerLog&)>& pred, int timeoutMs) const;

 private:
  void run();
  void take(uint8_t by);
  void send(std::initializer_list<uint8_t> bytes);
  void sendPedal(int value14);
  void sendBattery(int value14);
  void sendDcJack(int state);
  void setState(int Options::*pnField, int value);

  // The version the firmware stand-in wrote into the controller (tools/make-board's flashing
  // scripts), else the options'.
  void reportedVersion(int& rnMajor, int& rnMinor) const;

  std::string m_sFlashedVersionFile;
  PseudoTerminal m_oLine;
  Options m_tOptions;
  mutable std::mutex m_oMutex;
  mutable std::condition_variable m_oChanged;
  KeyScannerLog m_tLog;
  std::vector<uint8_t> m_vCommand;
  bool m_bStop = false;
  std::thread m_oThread;
};

}  // namespace hostboard
