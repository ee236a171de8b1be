// Helpers of the external MIDI tests: a host MIDI folder of FIFOs laid out as tools/make-board
// lays it, recording stand-ins of the hub, tempo, master volume, ensemble, diagnosis and the
// panel's boot mode, and a recording sink for the input assembler.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/Services.h"
#include "app/midi/MidiInputAssembler.h"
#include "tests/support/TempFolder.h"
#include "support/app/ProgramKit.h"

namespace midikit {

inline std::string hex(const uint8_t* pkby, int n) {
  std::string s;
  char sz[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(sz, sizeof sz, i ? " %02X" : "%02X", pkby[i]);
    s += sz;
  }
  return s;
}
inline std::string hex(const std::vector<uint8_t>& rkv) { return hex(rkv.data(), int(rkv.size())); }

// ROOT/dev/snd/hostmidi/<card>-<device>/ with "name", "in" and "out" (either FIFO may be left out).
class HostMidiFolder {
 public:
  HostMidiFolder() : m_oRoot("m52600-midi"), m_sRoot(m_oRoot.path()) {
    if (m_sRoot.empty()) std::abort();
    m_sFolder = m_sRoot + "/dev/snd/hostmidi";
    Mkdirs(m_sFolder);
  }
  ~HostMidiFolder() { remove(); }
  // Closes the test's ends and removes the folder now (see test::TempFolder).
  void remove() {
    for (int nFd : m_vFds) close(nFd);
    m_vFds.clear();
    m_oRoot.remove();
  }
  HostMidiFolder(const HostMidiFolder&) = delete;
  HostMidiFolder& operator=(const HostMidiFolder&) = delete;

  void add(const std::string& rksCardDevice, const std::string& rksName, bool bIn = true, bool bOut = true) {
    const std::string sDir = m_sFolder + "/" + rksCardDevice;
    Mkdirs(sDir);
    if (FILE* p = std::fopen((sDir + "/name").c_str(), "w")) {
      std::fprintf(p, "%s\n", rksName.c_str());
      std::fclose(p);
    }
    if (bIn) mkfifo((sDir + "/in").c_str(), 0644);
    if (bOut) mkfifo((sDir + "/out").c_str(), 0644);
  }
  const std::string& root() const { return m_sRoot; }
  const std::string& folder() const { return m_sFolder; }
  std::string path(const std::string& rksCardDevice, const char* pszFile) const {
    return m_sFolder + "/" + rksCardDevice + "/" + pszFile;
  }
  // The test's end of a FIFO, non-blocking, kept open until the folder goes.
  int open(const std::string& rksCardDevice, const char* pszFile, int nFlags) {
    const int nFd = ::open(path(rksCardDevice, pszFile).c_str(), nFlags | O_NONBLOCK | O_CLOEXEC);
    if (nFd >= 0) m_vFds.push_back(nFd);
    return nFd;
  }
  // Writes the bytes into the device's "in".
  void send(const std::string& rksCardDevice, const std::vector<uint8_t>& rkv) {
    const int nFd = open(rksCardDevice, "in", O_WRONLY);
    ASSERT_GE(nFd, 0) << "no reader of " << rksCardDevice << "/in";
    ASSERT_EQ(::write(nFd, rkv.data(), rkv.size()), ssize_t(rkv.size()));
    m_vFds.pop_back();
    close(nFd);
  }
  // Everything waiting in the device's "out" now.
  std::vector<uint8_t> drain(const std::string& rksCardDevice) {
    std::vector<uint8_t> v;
    const int nFd = open(rksCardDevice, "out", O_RDONLY);
    if (nFd < 0) return v;
    uint8_t aby[4096];
    ssize_t n;
    while ((n = ::read(nFd, aby, sizeof aby)) > 0) v.insert(v.end(), aby, aby + n);
    return v;
  }

 private:
  static void Mkdirs(const std::string& rks) {
    for (size_t i = 1; i <= rks.size(); ++i)
      if (i == rks.size() || rks[i] == '/') mkdir(rks.substr(0, i).c_str(), 0755);
  }
  test::TempFolder m_oRoot;
  std::string m_sRoot, m_sFolder;
  std::vector<int> m_vFds;
};

// What the assembler hands on, as "ch 90 3C 64", "sysex F0 .. F7" (or "sysex N bytes" past 16)
// and "clock".
class RecordingSink final : public app::midi::MidiInputSink {
 public:
  std::vector<std::string> events;
  void channelMessage(const uint8_t* pkby, int n) override { events.push_back("ch " + hex(pkby, n)); }
  void sysEx(const uint8_t* pkby, int n) override {
    events.push_back(n > 16 ? "sysex " + std::to_string(n) + " bytes" : "sysex " + hex(pkby, n));
    lastSysEx.assign(pkby, pkby + n);
  }
  void timingClock() override { events.push_back("clock"); }
  std::vector<uint8_t> lastSysEx;
};

// Records every call of the stand-ins it replaces while it lives: "route 1: 90 3C 64",
// "tempo 120", "volume 1.000", "ensembleInitialize", "diag nextTest", "diag selectTest 2 3".
class RecordingMidiServices final : public app::KeyboardRouter,
                                    public app::Ensemble,
                                    public app::GlobalTempo,
                                    public app::AudioVolume,
                                    public app::Diagnosis,
                                    public app::PanelLink {
 public:
  RecordingMidiServices() : m_tPrevious(app::services()) {
    app::Services t{};
    t.keyboardRouter = this;
    t.ensemble = this;
    t.tempo = this;
    t.audioVolume = this;
    t.diagnosis = this;
    t.panel = this;
    test::installServicesOverProgram(t);
  }
  ~RecordingMidiServices() override { test::installServicesOverProgram(m_tPrevious); }

  std::vector<std::string> take() {
    std::lock_guard<std::mutex> o(m_oMutex);
    std::vector<std::string> v;
    v.swap(m_vCalls);
    return v;
  }
  size_t count() {
    std::lock_guard<std::mutex> o(m_oMutex);
    return m_vCalls.size();
  }
  std::atomic<int> bootMode{0};

  void routeKeyboardMidiInput(int source, const uint8_t* pkby, int n) override {
    add("route " + std::to_string(source) + ": " + hex(pkby, n));
  }
  void ensembleInitialize() override { add("ensembleInitialize"); }
  void setExternalTempo(int tempo) override { add("tempo " + std::to_string(tempo)); }
  void setMasterVolume(float v) override {
    char sz[32];
    std::snprintf(sz, sizeof sz, "volume %.6f", double(v));
    add(sz);
  }
  void markJigReply() override { add("diag markJigReply"); }
  void sendKernelVersion() override { add("diag sendKernelVersion"); }
  void sendUniqueIdByte(int code, int request) override { add2("sendUniqueIdByte", code, request); }
  void startInternalTest() override { add("diag startInternalTest"); }
  void setAmplifierOn(bool on) override { add("diag setAmplifierOn " + std::to_string(on ? 1 : 0)); }
  void setJigParameters(int a, int b) override { add2("setJigParameters", a, b); }
  void nextStep() override { add("diag nextStep"); }
  void previousStep() override { add("diag previousStep"); }
  void nextTest() override { add("diag nextTest"); }
  void previousTest() override { add("diag previousTest"); }
  void setJigValue(int item, int value) override { add2("setJigValue", item, value); }
  void selectTest(int test, int step) override { add2("selectTest", test, step); }
  void startPanelLink() override {}
  bool isPanelReady() override { return true; }
  int getBootMode() override { return bootMode.load(); }

 private:
  void add(const std::string& rks) {
    std::lock_guard<std::mutex> o(m_oMutex);
    m_vCalls.push_back(rks);
  }
  void add2(const char* psz, int a, int b) { add(std::string("diag ") + psz + " " + std::to_string(a) + " " + std::to_string(b)); }

  std::mutex m_oMutex;
  std::vector<std::string> m_vCalls;
  app::Services m_tPrevious;
};

}  // namespace midikit
