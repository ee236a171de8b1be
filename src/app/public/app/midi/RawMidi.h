#pragma once
// The raw MIDI devices of the process: the device table, the MIDI input thread that reads
// every input every millisecond, and the MIDI out writer.
//
// Threads: main fills the table before any other thread starts and only reads it after. The
// MIDI input thread alone opens and reads the inputs and owns their assemblers; it hands each
// message on, on its own thread: channel messages to the hub's keyboard router, SysEx to the
// SysEx router, the timing clock to the clock detector (which owns its interval ring there).
// The outputs belong to the one writer (MidiOutputWriter.h): writeMidiOutput and
// openMidiOutput may be called from any thread and take turns on the writer's byte spin lock;
// a slow device may hold a caller for about 2 ms, so the audio thread never writes MIDI.
#include <atomic>
#include <memory>
#include <vector>

#include "app/Services.h"
#include "app/midi/MidiDeviceTable.h"
#include "app/midi/MidiInputAssembler.h"
#include "app/midi/MidiOutputWriter.h"
#include "app/midi/RawMidiBackend.h"

namespace app {
namespace midi {

class RawMidi final : public app::MidiDevices {
 public:
  static constexpr int kReadBytes = 16;  // per input and sweep
  static constexpr int kSweepUs = 1000;

  // Without a backend the enumeration picks one: ALSA on the board, and under a board root
  // the FIFO folder ROOT/dev/snd/hostmidi.
  explicit RawMidi(std::unique_ptr<RawMidiBackend> poBackend = nullptr, MidiOutputWriter::NowNs pfnNow = nullptr,
                   MidiOutputWriter::Pause pfnPause = nullptr);

  void enumerateMidiDevices() override;
  // Where the enumeration prints its listing lines (standard output, or none for null).
  void setListingStream(FILE* pListing) { m_pListing = pListing; }
  // The thread body: resets the ensemble generator, opens the devices, reports ready and
  // sweeps the inputs into the hub, the SysEx router and the clock detector for good.
  void midiInputThread() override;
  void openMidiOutput(int nDevice) override { openOutput(nDevice); }

  int findMidiDevice(const char* pszName) const { return m_oTable.find(pszName); }
  // Every input and every output of the table; the input thread's, once.
  void openMidiInputs();
  // Once per process: 0 when it opened, when the table is empty or when it had opened
  // before; -1 when the open failed or the index is outside the table.
  int openOutput(int nDevice);
  int writeMidiOutput(const uint8_t* pkbyBytes, int nCount) { return m_oWriter.write(pkbyBytes, nCount); }
  bool isMidiInputThreadReady() const { return m_byReady.load(std::memory_order_acquire) != 0; }

  // One read of up to 16 bytes from each input, each handed to its assembler.
  void sweepInputs(MidiInputSink& roSink);
  // Sweeps every millisecond until *stop is set (never, for the thread body's null).
  void runInputLoop(MidiInputSink& roSink, const std::atomic<bool>* pkbStop);

  const MidiDeviceTable& table() const { return m_oTable; }
  const MidiOutputWriter& writer() const { return m_oWriter; }
  int openInputCount() const { return int(m_vInputs.size()); }
  uint32_t droppedSysEx() const;

 private:
  struct Input {
    std::unique_ptr<RawMidiInput> m_poPort;
    MidiInputAssembler m_oAssembler;
  };

  std::unique_ptr<RawMidiBackend> m_poBackend;
  FILE* m_pListing = stdout;
  MidiDeviceTable m_oTable;
  std::vector<std::unique_ptr<Input>> m_vInputs;
  MidiOutputWriter m_oWriter;
  std::atomic<uint8_t> m_byOutputOpened{0};
  std::atomic<uint8_t> m_byReady{0};
};

// What the input thread hands on: channel messages to the hub's keyboard router as
// Source_Midi, SysEx to api::midi::inSysEx, the timing clock to the clock detector.
MidiInputSink& hubInputSink();

// The process's raw MIDI devices.
RawMidi& rawMidi();

}  // namespace midi
}  // namespace app

// The process's: see RawMidi.
int findMidiDevice(const char* pszName);
int writeMidiOutput(const uint8_t* pkbyBytes, int nCount);
bool isMidiInputThreadReady();
