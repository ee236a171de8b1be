/*
 * Joins the MIDI ports of a backend to the rest of the program. Enumeration comes first, since it
 * creates the backend and fills the table that the open calls walk. The input thread then opens
 * the ports and polls them, passing bytes through a per-port assembler to a sink, while outgoing
 * bytes go through the shared writer.
 */
#include "app/midi/RawMidi.h"

#include <time.h>

#include "app/BoardRoot.h"
#include "app/midi/MidiClockDetector.h"
#include "app/midi/SysExRouter.h"

namespace app {
namespace midi {
namespace {

class HubInputSink final : public MidiInputSink {
 public:
  void channelMessage(const uint8_t* pkbyBytes, int nLength) override {
    services().keyboardRouter->routeKeyboardMidiInput(Source_Midi, pkbyBytes, nLength);
  }
  // Gets whole messages, F0 to F7; inSysEx picks the jig parser or the tone generator by boot
  // mode.
  void sysEx(const uint8_t* pkbyMessage, int nLength) override {
    api::midi::inSysEx(Source_Midi, pkbyMessage, size_t(nLength));
  }
  void timingClock() override { onMidiClock(0xF8); }
};

}  // namespace

RawMidi::RawMidi(std::unique_ptr<RawMidiBackend> poBackend, MidiOutputWriter::NowNs pfnNow,
                 MidiOutputWriter::Pause pfnPause)
    : m_poBackend(std::move(poBackend)),
      m_oWriter(pfnNow ? pfnNow : &MidiOutputWriter::monotonicNs, pfnPause ? pfnPause : &MidiOutputWriter::shortPause) {}

// A backend given to the constructor is kept; otherwise an empty board root selects ALSA and a set
// one the FIFO folder.
void RawMidi::enumerateMidiDevices() {
  if (!m_poBackend)
    m_poBackend = boardRoot().empty() ? makeAlsaRawMidiBackend() : makeFifoRawMidiBackend(boardPath("/dev/snd/hostmidi"));
  m_oTable.fill(m_poBackend->enumerate(), m_pListing);
}

void RawMidi::openMidiInputs() {
  if (!m_poBackend) return;
  for (const MidiDeviceInfo& rkEntry : m_oTable.entries()) {
    if (!rkEntry.input) continue;
    std::unique_ptr<RawMidiInput> poPort = m_poBackend->openInput(rkEntry.deviceString);
    // A port that fails to open is left out and the others still open.
    if (!poPort) continue;
    m_vInputs.push_back(std::make_unique<Input>());
    m_vInputs.back()->m_poPort = std::move(poPort);
  }
  // The writer sends to the first output it was given, so table order decides; its add ignores the
  // null of a failed open.
  for (const MidiDeviceInfo& rkEntry : m_oTable.entries())
    if (rkEntry.output) m_oWriter.add(m_poBackend->openOutput(rkEntry.deviceString));
}

int RawMidi::openOutput(int nDevice) {
  const std::vector<MidiDeviceInfo>& rkvEntries = m_oTable.entries();
  if (rkvEntries.empty()) return 0;
  // The first call that finds a filled table takes this flag, even if its open then fails; later
  // calls answer 0 without opening anything.
  if (m_byOutputOpened.exchange(1, std::memory_order_acq_rel) != 0) return 0;
  if (nDevice < 0 || size_t(nDevice) >= rkvEntries.size() || !m_poBackend) return -1;
  std::unique_ptr<RawMidiOutput> poPort = m_poBackend->openOutput(rkvEntries[size_t(nDevice)].deviceString);
  if (!poPort) return -1;
  m_oWriter.add(std::move(poPort));
  return 0;
}

void RawMidi::sweepInputs(MidiInputSink& roSink) {
  uint8_t abyBytes[kReadBytes];
  // Each port has its own assembler, so running status and half-received SysEx of two ports never
  // mix.
  for (const std::unique_ptr<Input>& rpoInput : m_vInputs) {
    const int n = rpoInput->m_poPort->read(abyBytes, kReadBytes);
    if (n > 0) rpoInput->m_oAssembler.feed(abyBytes, n, roSink);
  }
}

// A null pkbStop means the loop never ends, as on the input thread.
void RawMidi::runInputLoop(MidiInputSink& roSink, const std::atomic<bool>* pkbStop) {
  const timespec ktSweep{0, long(kSweepUs) * 1000};
  while (!pkbStop || !pkbStop->load(std::memory_order_acquire)) {
    sweepInputs(roSink);
    nanosleep(&ktSweep, nullptr);
  }
}

void RawMidi::midiInputThread() {
  services().ensemble->ensembleInitialize();
  openMidiInputs();
  // Set only after openMidiInputs has returned, so the flag never announces ports still being
  // opened.
  m_byReady.store(1, std::memory_order_release);
  runInputLoop(hubInputSink(), nullptr);
}

uint32_t RawMidi::droppedSysEx() const {
  uint32_t u = 0;
  for (const std::unique_ptr<Input>& rpoInput : m_vInputs) u += rpoInput->m_oAssembler.droppedSysEx();
  return u;
}

MidiInputSink& hubInputSink() {
  static HubInputSink s_oSink;
  return s_oSink;
}

RawMidi& rawMidi() {
  // Never deleted, so a thread still running at process exit does not meet a destroyed object.
  static RawMidi* s_po = new RawMidi();
  return *s_po;
}

}  // namespace midi
}  // namespace app

int findMidiDevice(const char* pszName) { return app::midi::rawMidi().findMidiDevice(pszName); }
int writeMidiOutput(const uint8_t* pkbyBytes, int nCount) { return app::midi::rawMidi().writeMidiOutput(pkbyBytes, nCount); }
bool isMidiInputThreadReady() { return app::midi::rawMidi().isMidiInputThreadReady(); }
