#pragma once
// The engine pump: the only way into the engine kernel. On the main thread, every 2 ms it
// moves the bytes of "MIDIToVarix" into the kernel, ticks the kernel with the milliseconds
// since the pump started, frames the kernel's output into "MIDIFromVarix", ticks the song
// sequencer and the beat clock, frames the sequencer's output into "MIDIFromSeq" and applies
// a pending style request.
//
// Threads: the pump is the main thread, and it alone touches the kernel, which is single
// threaded; the kernel's callbacks (hub, tone generator, metronome, the UI's chord, bar and
// lamp messages posted to the UI queue) run on it inside the tick. Other threads reach the
// kernel only as bytes: the hub's producers fill "MIDIToVarix" under the port's byte spin
// lock, and the chord-variation commands write the kernel's input buffer under the arranger
// command lock (ArrangerCommandLock.h), which the pump takes around feeding, starting and
// stopping the kernel. A style request is one atomic word that the next cycle takes with one
// exchange; any other change to state the pump works on is handed to it between two cycles
// (PumpHandOff.h). The pump marks itself as a thread that never waits for the audio thread.
// The request functions and isEnginePumpRunning are for any thread (atomic words of one
// object, EnginePumpState.h); runEnginePump and the class's steps belong to the pump's
// thread. Never call any of them from the audio thread.
#include <cstdint>
#include <memory>

#include "Varix/Interfaces/TMI/EngineStartParams.h"

class CWin32MIDIRXDriver;
class CWin32MIDITXDriver;
class CSeqMIDIRXDriver;

// Runs until requestEnginePumpStop; in the special boot modes it only waits for the stop.
void runEnginePump();
// Style performance n (below 1000), or music style n - 1000, for the next cycle.
void requestStylePerformance(int n);
void requestMusicStyle(int n);
void setCurrentStyleRequest(int n);
int getCurrentStyleRequest();
// The pending request word (-1 when none).
int getPendingStyleRequest();

namespace app {

// True from the end of the pump's entry steps to its exit (the input port is registered).
bool isEnginePumpRunning();

// The milliseconds from the start to now in 64 bits, handed on modulo 2^32.
uint32_t pumpMilliseconds(int64_t nStartNs, int64_t nNowNs);

// One run of the pump in its steps, so that tests can drive single cycles.
class EnginePump {
 public:
  static constexpr int knSysExBufferSize = 2048;
  static constexpr int knCycleMs = 2;

  // startKernel starts the kernel (the built-in configuration unless a test gives another).
  explicit EnginePump(void (*pfnStartKernel)(const SEngineStartParams&) = nullptr);
  ~EnginePump();

  // The entry steps: ports, kernel, sequencer, start time, clock detector, set list,
  // settings, key-scanner start. False in the special boot modes (nothing is made).
  bool enter();
  // One cycle without its sleep.
  void cycle();
  // Stops the kernel, closes the sequencer and destroys the ports.
  void exit();

  CWin32MIDIRXDriver* toVarix() const { return m_poToVarix.get(); }
  CWin32MIDITXDriver* fromVarix() const { return m_poFromVarix.get(); }
  CWin32MIDITXDriver* fromSeq() const { return m_poFromSeq.get(); }
  // Milliseconds since the start (as handed to the kernel, modulo 2^32).
  uint32_t lastMs() const { return m_dwLastMs; }

 private:
  void feedKernel();
  void drainKernel();
  void drainSequencer();
  void collectSysEx(uint8_t byByte);
  void applyStyleRequest();

  void (*m_pfnStartKernel)(const SEngineStartParams&);
  std::unique_ptr<CWin32MIDIRXDriver> m_poToVarix;
  std::unique_ptr<CWin32MIDITXDriver> m_poFromVarix;
  std::unique_ptr<CSeqMIDIRXDriver> m_poToSeq;
  std::unique_ptr<CWin32MIDITXDriver> m_poFromSeq;
  int64_t m_nStartNs = 0;
  uint32_t m_dwLastMs = 0;
  uint8_t m_abySysEx[knSysExBufferSize];
  uint16_t m_wSysExLength = 0;
  bool m_bSysExPending = false;
  bool m_bSysExOverflow = false;  // the message outgrew the buffer: dropped up to its F7
};

}  // namespace app
