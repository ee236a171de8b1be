#pragma once
// The front panel on the host: behind <root>/dev/ttymxc2 it answers the status request
// F0 01 7F 00 01 with E0 01 mode, E0 10 major, E0 20 minor (unless silent), decodes every
// command frame into a model of its LEDs and display, and plays switches, the dial, the volume
// slider and the joystick as the panel sends them. Once the flashing stand-in has written an
// image (<root>/var/firmware/panel), it reports that image's version. Its screen() reads the
// display and the LEDs as a player sees them, kept in <root>/host/screen.txt as well.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostboard/PseudoTerminal.h"
#include "hostboard/Screen.h"
#include "hostboard/ScreenFile.h"

namespace hostboard {

struct PanelModel {
  static constexpr int kLeds = 36;
  static constexpr int kColumns = 65;
  int ledLevel[kLeds] = {};  // 0 off, else the level of command 1 (127 full)
  int ledBlink[kLeds] = {};
  int ledFlashes[kLeds] = {};
  int ledStoredMark[kLeds] = {};
  int usb = 0, usbBlink = 0, batteryBars = 0, batteryAlert = 0;
  int menu[11] = {};
  uint16_t tempo[3] = {}, measure[3] = {}, upper[3] = {}, lower[3] = {};
  int measureFlags = 0;
  uint16_t chordRoot = 0, chordBass = 0;
  uint32_t chordFlags = 0;
  uint16_t bank = 0;
  int noteAndEqual = 0, tempoLock = 0, beat = 0, cursors = 0, outline = 0, splitPoint = 0;
  int nameBlink = 0, soundNameBlink = 0, allOn = 0, clearAllCount = 0;
  uint8_t upperLine[kColumns] = {}, lowerLine[kColumns] = {};
  bool keyMark[128] = {};
  int keyMarkFrames = 0;
  int statusRequests = 0, startups = 0, powerOffs = 0;
  int analogCommand0 = -1, joystickStep = -1;
  std::vector<uint8_t> joystickCalibration;
  std::vector<std::vector<uint8_t>> frames;  // every frame in arrival order
  size_t strayBytes = 0;                     // bytes outside any frame
  uint32_t bytesRead = 0;                    // every byte read from the line (wraps)
};

class PanelSimulator {
 public:
  struct Options {
    int bootMode = 0;
    int versionMajor = 1;
    int versionMinor = 5;
    bool silent = false;  // never answers the status request
    bool keepFrames = true;  // the model's frame log (a long run beside a player keeps none)
    bool writeScreenFile = true;  // <root>/host/screen.txt
  };
  PanelSimulator(const std::string& sBoardRoot, const Options& rkOptions);
  ~PanelSimulator();
  bool ok() const { return m_oLine.ok(); }
  const std::string& error() const { return m_oLine.error(); }

  void setSilent(bool bSilent);
  // While paused nothing is read from the line, so it fills and the writer meets EAGAIN.
  void pauseReading(bool bPaused);
  // What the panel sends.
  void pressSwitch(int id, bool down);
  void turnDial(int id, int delta);
  void moveSlider(int value14);
  void moveJoystickX(int value14);
  void moveJoystickY(int value14);
  void sendRaw(const std::vector<uint8_t>& bytes);

  // The display and the LEDs as text, fields and LED states.
  Screen& screen() { return m_oScreen; }
  const Screen& screen() const { return m_oScreen; }

  PanelModel model() const;
  // Waits until the predicate holds over the model (checked at every frame); false on timeout.
  bool waitFor(const std::function<bool(const PanelModel&)>& pred, int timeoutMs) const;
  // A frame as text: "F0 01 0C 12 18".
  static std::string hex(const std::vector<uint8_t>& bytes);
  // Called with each frame as it arrives (from the simulator's thread).
  void onFrame(std::function<void(const std::vector<uint8_t>&)> fn);

 private:
  void run();
  void take(uint8_t by);
  void apply(const std::vector<uint8_t>& frame);
  void send(std::initializer_list<uint8_t> bytes);

  // The version the firmware stand-in wrote into the controller (tools/make-board's flashing
  // scripts), else the options'.
  void reportedVersion(int& rnMajor, int& rnMinor) const;

  std::string m_sFlashedVersionFile;
  PseudoTerminal m_oLine;
  Options m_tOptions;
  mutable std::mutex m_oMutex;
  mutable std::condition_variable m_oChanged;
  PanelModel m_tModel;
  std::vector<uint8_t> m_vFrame;
  std::function<void(const std::vector<uint8_t>&)> m_fnOnFrame;
  bool m_bStop = false;
  bool m_bPaused = false;
  Screen m_oScreen;
  std::unique_ptr<ScreenFile> m_pScreenFile;
  std::thread m_oThread;
};

}  // namespace hostboard
