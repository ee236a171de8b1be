// What the tests that run the real engine pump share: a clock that moves only when slept on,
// the start with Fixture Pop as the one style resource, and a working folder whose MIDI
// configuration opens port 0 both ways.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/ChordVariationResources.h"
#include "app/EnginePump.h"
#include "app/Services.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"

namespace pumpkit {

class FakeClock final : public app::Clock {
 public:
  int64_t monotonicNs() override { return m_nNs; }
  void sleepMs(int ms) override { m_nNs += int64_t(ms) * 1000000; }
  std::atomic<int64_t> m_nNs{1000000000};
};

// The engine pump's start: the kernel with the given style as its one resource (kept for the
// process).
inline void StartWithStyle(std::vector<uint8_t> abyStyle) {
  static std::vector<uint8_t> s_abyStyle;
  static ResManAdapter::SResEntry s_atEntries[1] = {};
  s_abyStyle = std::move(abyStyle);
  s_atEntries[0] = {s_abyStyle.data(), DWORD(s_abyStyle.size()), nullptr};
  CKernelHostPort::Instance().Start(SEngineStartParams{s_atEntries, 1, 16});
}
inline void StartWithPop(const SEngineStartParams&) { StartWithStyle(stylefix::MakePopStyle().Build()); }

// Fixture Pop and Fixture Waltz as the chord-variation file "cv.bin" in the folder, loaded as
// the table's only rows.
inline void LoadPopAndWaltzResources(const std::string& sFolder) {
  stylefix::CChoVarFile oResources;
  oResources.AddResource(stylefix::kPopStyleName, stylefix::MakePopStyle().Build());
  oResources.AddResource(stylefix::kWaltzStyleName, stylefix::MakeWaltzStyle().Build());
  ASSERT_TRUE(oResources.WriteFile(sFolder + "/cv.bin"));
  api::chordVariation::initializeChordVariation();
  ASSERT_EQ(2, api::chordVariation::appendChordVariationResource((sFolder + "/cv.bin").c_str()));
}

// A fresh folder under /tmp becomes the working folder, with "ziz-midi.conf" opening MIDI in
// and out device 0; the previous one goes now, the last when the process ends.
inline void EnterFolderWithOpenPorts(const char* pszPrefix) {
  static std::string s_sFolder;
  std::string sTemplate = std::string("/tmp/") + pszPrefix + "XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(&sTemplate[0]));
  ASSERT_EQ(0, chdir(sTemplate.c_str()));
  if (s_sFolder.empty()) std::atexit([] { std::filesystem::remove_all(s_sFolder); });
  else std::filesystem::remove_all(s_sFolder);
  s_sFolder = sTemplate;
  std::FILE* pFile = std::fopen(CMIDIConfig::FileName().c_str(), "w");
  ASSERT_NE(nullptr, pFile);
  std::fputs("MIDI In Device ID=0\nMIDI Out Device ID=0\n", pFile);
  std::fclose(pFile);
}

// The engine pump cycled every 2 ms on a thread of its own until the object goes.
class PumpThread {
 public:
  explicit PumpThread(app::EnginePump& ro) : m_ro(ro), m_oThread([this] {
    while (!m_bStop.load()) {
      m_ro.cycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }) {}
  ~PumpThread() {
    m_bStop = true;
    m_oThread.join();
  }
  std::thread::id id() const { return m_oThread.get_id(); }

 private:
  app::EnginePump& m_ro;
  std::atomic<bool> m_bStop{false};
  std::thread m_oThread;
};

}  // namespace pumpkit
