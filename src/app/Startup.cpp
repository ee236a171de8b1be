/*
 * Brings the services up one at a time on the calling thread, then stays there until the script
 * ends. StartThread gives a service's body a detached thread, and for the services that report
 * readiness waitFor holds the sequence until they do. waitFor has no time limit: a service that
 * never reports ready holds start-up at that step, with a line every five seconds to name it.
 * Nothing is joined or torn down here.
 */
#include "app/Startup.h"

#include <pthread.h>

#include <cstdio>
#include <string>

#include "app/BoardRoot.h"
#include "app/EnginePump.h"
#include "app/Services.h"
#include "services/ShellCommand.h"

namespace {
constexpr int64_t kReportEveryNs = 5000000000LL;

// A detached thread with default attributes running one service's thread body.
template <class Service>
void StartThread(Service* poService, void (Service::*pfnBody)()) {
  // pthread_create passes one pointer only, so the service and its member function travel in a
  // heap block; the new thread frees it, or StartThread does when no thread was created.
  struct SStart {
    Service* m_poService;
    void (Service::*m_pfnBody)();
  };
  SStart* ptStart = new SStart{poService, pfnBody};
  pthread_t tThread;
  auto pfnRun = [](void* pv) -> void* {
    SStart* pt = static_cast<SStart*>(pv);
    Service* poTarget = pt->m_poService;
    void (Service::*pfn)() = pt->m_pfnBody;
    // Freed before the body runs, because the body may last as long as the process.
    delete pt;
    (poTarget->*pfn)();
    return nullptr;
  };
  if (pthread_create(&tThread, nullptr, pfnRun, ptStart) != 0) {
    delete ptStart;
    std::printf("[Main] cannot start a thread\n");
    return;
  }
  pthread_detach(tThread);
}

app::Services& S() { return app::services(); }

// These checks are plain functions because waitFor takes a function pointer without any context.
bool PanelReady() { return S().panel->isPanelReady(); }
bool AudioReady() { return S().audio->isAudioThreadReady(); }
bool KeyScannerReady() { return S().keyScanner->isKeyScannerReady(); }
bool KeyScannerStopped() { return !S().keyScanner->isKeyScannerReady(); }
bool UiReady() { return S().ui->isUiReady(); }

// Each initialize call comes before the appends to the same data; resetAppState comes last, after
// all of the data is in.
void LoadPresets() {
  app::PresetLoaders& roPresets = *S().presets;
  S().device->initializePedal(1);
  S().device->initJoystickCalibration();
  roPresets.initializeChordVariation();
  roPresets.appendChordVariationResource("/home/root/tmp/TM-62_defaultCV.bin");
  roPresets.appendChordVariationResource("/home/root/tmp/TM-62_extraCV.bin");
  roPresets.initializeStyles();
  roPresets.appendStylePerformanceData("/home/root/tmp/TM-62_StylePerformanceAll.bin");
  roPresets.appendStylePerformanceData("/home/root/tmp/TM-62_extraStyles.bin");
  roPresets.initializeKeyboardSetData();
  roPresets.appendKeyboardSetData("/home/root/tmp/TM-62_KeyboardSetAll.bin");
  roPresets.initializeMusicStyleData();
  roPresets.appendMusicStyleData("/home/root/tmp/TM-62_MusicStyle.bin");
  S().setList->initSetList();
  roPresets.resetAppState();
}

void CheckKeyScannerFirmware() {
  S().ui->runInternalTest(5);
  if (S().ui->internalTestResult(5) != 0) return;
  if (!S().keyScanner->readKeyScannerFirmwareImage()) {
    std::printf("[Main] no key-scanner firmware image in %s: not flashed\n",
                app::boardPath("/home/root/tmp/m52600_KeyScannerSystem.bin").c_str());
    std::fflush(stdout);
    return;
  }
  // The thread is stopped before the scanner's flash is written. Its ready flag must also drop
  // first, or the last wait could pass on the old thread's state instead of the new one's.
  S().keyScanner->stopKeyScannerThread();
  app::waitFor("the key scanner to stop", &KeyScannerStopped, 1000);
  S().device->runShellCommand(app::keyScannerFlashLine().c_str());
  StartThread(S().keyScanner, &app::KeyScannerLink::keyScannerThread);
  app::waitFor("the key scanner after flashing", &KeyScannerReady, 1);
}

void PrintVersionBlock() {
  static const char* const kapszLabels[] = {"Preset: ", "Rootfs: ", "Panel: ", "Keyscanner: ", "Kernel: "};
  S().versions->showFullVersionName();
  // Version numbers start at 1 and labels at 0: number 4 prints under kapszLabels[3], "Keyscanner:
  // ".
  for (int i = 1; i <= 5; ++i) std::printf("%s%s\n", kapszLabels[i - 1], S().versions->getVersionString(i));
  std::fflush(stdout);
}
}  // namespace

namespace app {

std::string keyScannerFlashLine() {
  return ::shellQuote(boardPath("/home/root/tmp/write-keyscanner-flash")) + " " +
         ::shellQuote(boardPath("/home/root/tmp/m52600_KeyScannerSystem.bin"));
}

void waitFor(const char* pszStep, bool (*pfnReady)(), int nPollMs) {
  Clock& roClock = *services().clock;
  const int64_t nStart = roClock.monotonicNs();
  int64_t nNextReport = nStart + kReportEveryNs;
  while (!pfnReady()) {
    roClock.sleepMs(nPollMs);
    const int64_t nNow = roClock.monotonicNs();
    if (nNow >= nNextReport) {
      std::printf("[Main] still waiting for %s (%lld s)\n", pszStep,
                  static_cast<long long>((nNow - nStart) / 1000000000));
      std::fflush(stdout);
      // Steps from the planned time, not from now, so reports keep to multiples of five seconds
      // after the start.
      nNextReport += kReportEveryNs;
    }
  }
}

int startUp(void (*pfnRunPump)()) {
  Services& roS = services();
  roS.device->loadDigitalAmpEqNames();
  roS.device->exportGpios();
  roS.midiDevices->enumerateMidiDevices();
  StartThread(roS.device, &DeviceServices::phonesMonitorThread);
  StartThread(roS.midiDevices, &MidiDevices::midiInputThread);
  roS.panel->startPanelLink();
  waitFor("the panel link", &PanelReady, 1);
  if (isSpecialBootMode())
    roS.ui->resetOutputGain();
  else
    LoadPresets();
  if (roS.panel->getBootMode() == 7) roS.ui->setBootMode7StartFlag();
  StartThread(roS.audio, &AudioEngine::audioThreadMain);
  waitFor("the audio thread", &AudioReady, 1);
  StartThread(roS.keyScanner, &KeyScannerLink::keyScannerThread);
  waitFor("the key scanner", &KeyScannerReady, 1);
  CheckKeyScannerFirmware();
  // Read after the firmware check, so after any flashing.
  roS.versions->readVersionFiles();
  StartThread(roS.ui, &UserInterface::uiThreadMain);
  waitFor("the user interface", &UiReady, 1);
  roS.clock->sleepMs(40);
  StartThread(roS.script, &ScriptHost::luaThreadMain);
  waitFor("the script host", &isApplicationReady, 10);
  PrintVersionBlock();
  void (*pfnPump)() = pfnRunPump ? pfnRunPump : &runEnginePump;
  // The pump is called at most once; if it returns while the script still runs, the loop only
  // sleeps and polls until the script ends.
  bool bPumped = false;
  while (roS.script->isScriptRunning()) {
    if (!bPumped && isApplicationReady()) {
      pfnPump();
      bPumped = true;
    } else {
      roS.clock->sleepMs(10);
    }
  }
  return 0;
}

}  // namespace app
