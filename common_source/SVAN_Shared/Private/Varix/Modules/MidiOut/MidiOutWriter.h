#pragma once
// Encodes channel events and SysEx parts as MIDI bytes on a transmit driver. Every message
// (each duplicate, each SysEx part, each reset run) goes into the driver whole or not at all,
// so the byte stream never holds a cut message; the channel messages of one list share writes.
#include "Varix/Interfaces/TMI/MIDITXDriver.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/MidiEventFilter.h"

class CMidiOutWriter {
 public:
  static constexpr int kiMaxEventBytes = 15;
  static constexpr int kiNoOwner = -1;
  // Channel messages go to the driver in writes of at most this many bytes.
  static constexpr int kiBatchBytes = 512;

  CMidiOutWriter() { ResetDuplicates(); }

  void SetDriver(IMIDITXDriver* poDriver) { m_poDriver = poDriver; }
  IMIDITXDriver* GetDriver() const { return m_poDriver; }

  // Source 255 resets the table; otherwise source and channel (0-15, different) get the
  // entry 1 (on) or 0. Answers 1 when done, 0 when refused for a bad index.
  int DuplicateEvents(BYTE bySource, BYTE byChannel, BYTE byOn);
  // Moves row i's duplicates to row j (0-15, different); 1 when done, 0 when refused.
  int MoveDuplicate(BYTE byFrom, BYTE byTo);
  void ResetDuplicates();
  int8_t GetDuplicate(BYTE bySource, BYTE byChannel) const { return m_aachDup[bySource & 15][byChannel & 15]; }

  // Writes each event of the list that passes the filter; true when one was written.
  // While a SysEx stream runs the whole list is refused (with its diagnostic).
  bool WriteChannelEvents(const CLinkedEvent* pkoList, const CMidiEventFilter& rkoFilter);
  // A SysEx message or part from a sender; true when accepted.
  bool WriteSysEx(const CEvent& rkoEvent, int nSender);
  int GetSysExOwner() const { return m_nSysExOwner; }
  // Note-offs for every key and the reset controllers on every channel; 0 without driver.
  int PanicReset();

  // The bytes of one event on channel t (its track): answers the count.
  static int Encode(const CEvent& rkoEvent, BYTE* pbyOut);

 private:
  bool WriteWhole(const BYTE* pkbyBytes, int nCount);
  // Row i of the table as a mask of the channels that duplicate channel i (entries above 0).
  void UpdateTargets(BYTE bySource);

  IMIDITXDriver* m_poDriver = nullptr;
  int m_nSysExOwner = kiNoOwner;
  int8_t m_aachDup[16][16];
  uint16_t m_awDupTargets[16];
};
