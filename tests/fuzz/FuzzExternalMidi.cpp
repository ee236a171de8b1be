// Bytes from a MIDI in cable: framed by the input assembler and handed, as the input thread
// does, to the SysEx router (in normal operation and in a special boot mode) and the clock
// detector; the raw bytes also go to both SysEx parsers as one buffer, as the script may pass
// them. Byte 0 picks the boot mode (bit 0) and the bytes per read, 1 to 16 (bits 1-4).
#include <cstddef>
#include <cstdint>

#include "app/Services.h"
#include "app/midi/MidiClockDetector.h"
#include "app/midi/MidiInputAssembler.h"
#include "app/midi/SysExRouter.h"
#include "support/app/ProgramKit.h"

namespace {

int64_t g_nNowNs = 0;
int64_t Now() { return g_nNowNs += 20833000; }

// Quiet stand-ins: the diagnosis and the master volume do nothing; the panel reports the boot
// mode of the input.
class Quiet final : public app::Diagnosis, public app::AudioVolume, public app::GlobalTempo, public app::PanelLink {
 public:
  int m_nBootMode = 0;
  void markJigReply() override {}
  void sendKernelVersion() override {}
  void sendUniqueIdByte(int, int) override {}
  void startInternalTest() override {}
  void setAmplifierOn(bool) override {}
  void setJigParameters(int, int) override {}
  void nextStep() override {}
  void previousStep() override {}
  void nextTest() override {}
  void previousTest() override {}
  void setJigValue(int, int) override {}
  void selectTest(int, int) override {}
  void setMasterVolume(float) override {}
  void setExternalTempo(int) override {}
  void startPanelLink() override {}
  bool isPanelReady() override { return true; }
  int getBootMode() override { return m_nBootMode; }
};

class RouterSink final : public app::midi::MidiInputSink {
 public:
  explicit RouterSink(app::midi::MidiClockDetector& roDetector) : m_roDetector(roDetector) {}
  void channelMessage(const uint8_t*, int) override {}
  void sysEx(const uint8_t* pkby, int n) override { api::midi::inSysEx(1, pkby, size_t(n)); }
  void timingClock() override { m_roDetector.onMidiClock(); }

 private:
  app::midi::MidiClockDetector& m_roDetector;
};

Quiet& Stand() {
  static Quiet* s_po = [] {
    Quiet* po = new Quiet();
    app::Services t{};
    t.diagnosis = po;
    t.audioVolume = po;
    t.tempo = po;
    t.panel = po;
    test::installServicesOverProgram(t);
    return po;
  }();
  return *s_po;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  if (uSize == 0) return 0;
  Quiet& roQuiet = Stand();
  roQuiet.m_nBootMode = (pkbyData[0] & 1) ? 1 : 0;
  const size_t uPerRead = size_t((pkbyData[0] >> 1) & 15) + 1;
  app::midi::MidiClockDetector oDetector(&Now);
  oDetector.setMidiClockSetting(1);
  RouterSink oSink(oDetector);
  app::midi::MidiInputAssembler oAssembler;
  for (size_t uAt = 1; uAt < uSize; uAt += uPerRead)
    oAssembler.feed(pkbyData + uAt, int(uAt + uPerRead <= uSize ? uPerRead : uSize - uAt), oSink);
  routeSysExToToneGenerator(pkbyData + 1, uSize - 1);
  parseSysExByte(pkbyData + 1, uSize - 1);
  return 0;
}
