#pragma once
// Memory of a track's controller state: every controller value, the program with its bank
// select, pitch bend, channel pressure and the MIDI protocol. It reports changes to a
// listener and turns what it holds back into event lists (current values or defaults).
#include "Varix/Kernel/Utils/VarixTypes.h"

class CLinkedEvent;

// The program record handed to listeners: MIDI protocol, bank MSB, bank LSB, program,
// transposable. 0xFF in the bank and program bytes means not traced.
struct SProgramRecord {
  BYTE m_byMIDIProtocol;
  BYTE m_byBankMSB;
  BYTE m_byBankLSB;
  BYTE m_byProgram;
  BYTE m_byTransposable;
};

class IChannelMessageListener {
 public:
  virtual void OnProgramChange(const SProgramRecord* pkoRecord) = 0;
  virtual void OnControlChange(BYTE byController, BYTE byValue) = 0;
  // Reserved for pitch bend and pressure notifications; the tracer does not report them.
  virtual void OnPitchBendChange(BYTE byLSB, BYTE byMSB) = 0;
  virtual void OnChnPressureChange(BYTE byPressure) = 0;
  virtual ~IChannelMessageListener() = default;
};

// Listens to nothing; stands in wherever no listener is set.
class CDefaultChannelMessageListener : public IChannelMessageListener {
 public:
  static CDefaultChannelMessageListener& Instance();

  void OnProgramChange(const SProgramRecord*) override {}
  void OnControlChange(BYTE, BYTE) override {}
  void OnPitchBendChange(BYTE, BYTE) override {}
  void OnChnPressureChange(BYTE) override {}
};

class CControllerTracer {
 public:
  static constexpr BYTE kNotTraced = 0xFF;
  static constexpr BYTE kNumCtrls = 128;

  CControllerTracer();
  virtual ~CControllerTracer() = default;
  CControllerTracer(const CControllerTracer&) = delete;
  CControllerTracer& operator=(const CControllerTracer&) = delete;

  virtual void SetTrack(BYTE byTrack) { m_byTrack = byTrack; }
  // Null installs the default listener.
  virtual void SetListener(IChannelMessageListener* poListener);
  // Forgets everything traced; keeps track and listener.
  virtual void Reset();
  // Traces the value and tells the listener; controllers or values of 128 and above are
  // refused with a diagnostic.
  virtual void SetCtrl(BYTE byController, BYTE byValue);

  // The default of a controller, kNotTraced when it has none (or is out of range).
  static BYTE GetDefaultValue(BYTE byController);
  static const BYTE* GetDefaultTable();

  BYTE GetCtrl(BYTE byController) const;
  void EraseCtrl(BYTE byController);
  void EraseCtrls(const BYTE* pkbyList);

  void SetProgram(BYTE byProgram);
  const SProgramRecord& GetProgramRecord() const { return m_oProgram; }
  // Bank select and program become not traced, the transposable copy 0.
  void EraseProgram();
  void SetMIDIProtocol(BYTE byProtocol) { m_oProgram.m_byMIDIProtocol = byProtocol; }
  BYTE GetMIDIProtocol() const { return m_oProgram.m_byMIDIProtocol; }
  void SetTransposable(BYTE byTransposable) { m_oProgram.m_byTransposable = byTransposable; }

  void SetChnPressure(BYTE byPressure) { m_byChnPressure = byPressure; }
  BYTE GetChnPressure() const { return m_byChnPressure; }
  void SetPitchBend(BYTE byMSB, BYTE byLSB) {
    m_byPitchBendMSB = byMSB;
    m_byPitchBendLSB = byLSB;
  }
  BYTE GetPitchBendMSB() const { return m_byPitchBendMSB; }
  BYTE GetPitchBendLSB() const { return m_byPitchBendLSB; }
  bool IsPitchBendTraced() const { return m_byPitchBendMSB != kNotTraced; }
  // Pitch bend and pressure not traced any more.
  void EraseBendAndPressure();

  BYTE GetTrack() const { return m_byTrack; }
  IChannelMessageListener* GetListener() const { return m_poListener; }

  // Builders: append pool events on the tracer's track at the tail (which advances) and
  // return how many were appended. None changes what is traced.
  unsigned AppendCtrls(CLinkedEvent*& rpoTail, const BYTE* pkbyList) const;
  unsigned AppendChnPressure(CLinkedEvent*& rpoTail) const;
  unsigned AppendPitchBend(CLinkedEvent*& rpoTail) const;
  unsigned AppendFullProgram(CLinkedEvent*& rpoTail) const;
  unsigned AppendDefaultCtrls(CLinkedEvent*& rpoTail, const BYTE* pkbyList) const;
  unsigned AppendDefaultChnPressure(CLinkedEvent*& rpoTail) const;
  unsigned AppendDefaultPitchBend(CLinkedEvent*& rpoTail) const;

 private:
  BYTE m_abyCtrlValues[kNumCtrls];
  BYTE m_byChnPressure;
  BYTE m_byPitchBendMSB;
  BYTE m_byPitchBendLSB;
  SProgramRecord m_oProgram;
  BYTE m_byTrack = 0;
  IChannelMessageListener* m_poListener;
};
