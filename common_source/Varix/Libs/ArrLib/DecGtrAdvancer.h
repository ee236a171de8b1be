#pragma once
// The guitar pattern's decoder: an embedded chord decoder read through the guitar look-ahead,
// plus the pattern's script table id.
//
// Look-ahead seam: the look-ahead (CGtrAdvancer) is not part of this file yet. Until it is,
// the lists come straight from the embedded decoder with a lateness of 0; the look-ahead will
// take the embedded decoder as its source, own the queue behind Prepare, OnExtractEvents,
// IsFinished and GetNextEventClass, and hand its lateness to ApplyLateness.
//
// Serialised body: a complete serialised CDecPropChord (fill, class id 1, body), then the
// script table id byte.
#include "Varix/Libs/ArrLib/DecProp.h"

class CDecGtrAdvancer : public CDecBase {
 public:
  static constexpr WORD kwClassId = 15;
  static constexpr int kiPoolCount = 48;
  static const SRTClassInfo sm_oClassInfo;
  // Velocity-off markers of notes rewritten with their lateness.
  static constexpr BYTE kbyLateNoteOff = 0x40;
  static constexpr BYTE kbyLateNoteOn = 0x41;

  EEventClass GetNextEventClass() override { return m_oDecoder.GetNextEventClass(); }
  BOOL IsFinished() override { return m_oDecoder.IsFinished(); }
  TTICK GetLength() override { return m_oDecoder.GetLength(); }
  CDecPropChord* GetChordDecoder() override { return &m_oDecoder; }
  TTICK OnExtractEvents(CLinkedEvent*& rpoList) override;
  TTICK Prepare() override { return m_oDecoder.Rewind(); }

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL RefreshPosition(CMStream& roStream) override;
  BOOL ReadHeader(CMStream&) override { return FALSE; }

  BYTE GetScriptTableId() const { return m_directKeyLayout; }

  // A late list (lateness above 0) carries its note-offs and note-ons as notes with duration:
  // the duration holds the lateness, the velocity off tells what the event was.
  static void ApplyLateness(CLinkedEvent* poList, DWORD dwLateness);

  static void* operator new(size_t);
  static void operator delete(void* pvObject);
  static CPool& Pool();

 private:
  CDecPropChord m_oDecoder;
  BYTE m_directKeyLayout = 0;  // the script table id
};
