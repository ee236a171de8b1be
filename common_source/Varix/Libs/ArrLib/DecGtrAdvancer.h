#pragma once
// The guitar pattern's decoder: an embedded chord decoder read through the guitar look-ahead
// (CGtrAdvancer), which keeps the pattern's script table id. Lists come out in the
// look-ahead's time order; the current tick is the look-ahead's clock. A list that comes out
// late carries its lateness in its control notes (ApplyLateness).
//
// Serialised body: a complete serialised CDecPropChord (fill, class id 1, body), then the
// script table id byte.
#include "Varix/Libs/ArrLib/DecProp.h"
#include "Varix/Libs/ArrLib/GtrAdvancer.h"

class CDecGtrAdvancer : public CDecBase {
 public:
  static constexpr WORD kwClassId = 15;
  static constexpr int kiPoolCount = 48;
  static const SRTClassInfo sm_oClassInfo;
  // Velocity-off markers of notes rewritten with their lateness.
  static constexpr BYTE kbyLateNoteOff = 0x40;
  static constexpr BYTE kbyLateNoteOn = 0x41;

  CDecGtrAdvancer() { m_oAdvancer.SetDecoder(&m_oDecoder); }

  EEventClass GetNextEventClass() override { return m_oAdvancer.GetHeadClass(); }
  BOOL IsFinished() override { return m_oAdvancer.IsFinished() ? TRUE : FALSE; }
  TTICK GetLength() override { return m_oDecoder.GetLength(); }
  CDecPropChord* GetChordDecoder() override { return &m_oDecoder; }
  TTICK OnExtractEvents(CLinkedEvent*& rpoList) override;
  // Rewinds the embedded decoder and reads it ahead; the ticks to the first list.
  TTICK Prepare() override;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL RefreshPosition(CMStream& roStream) override;
  BOOL ReadHeader(CMStream&) override { return FALSE; }

  BYTE GetScriptTableId() const { return m_oAdvancer.GetDirectKeyLayout(); }
  CGtrAdvancer& GetAdvancer() { return m_oAdvancer; }
  const CGtrAdvancer& GetAdvancer() const { return m_oAdvancer; }

  // A late list (lateness above 0) carries its note-offs and note-ons as notes with duration:
  // the duration holds the lateness, the velocity off tells what the event was.
  static void ApplyLateness(CLinkedEvent* poList, DWORD dwLateness);

  static void* operator new(size_t);
  static void operator delete(void* pvObject);
  static CPool& Pool();

 private:
  CDecPropChord m_oDecoder;
  CGtrAdvancer m_oAdvancer;
};
