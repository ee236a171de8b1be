#pragma once
// Re-pitching of sounding notes on a chord change. Prepare takes over what the track's
// tracer holds (the notes really sounding); the tracer then collects, silently, the notes
// that should sound under the new chord; Execute builds the smallest list of events that
// turns the old notes into the new ones: offs for notes that end, ons for notes that
// start, and in mode 2 repitches that move a sounding note without a new attack.
#include <cstdint>

#include "Varix/Kernel/RTEvents/TraceNotes.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CLinkedEvent;

class CGlueNotes {
 public:
  enum EGlueMode : DWORD {
    modeOffsOnly = 0,  // glue off: only the notes that end are released
    modeSoftAttack = 1,  // offs, then ons 10 softer
    modeRepitch = 2,   // offs and ons paired into repitches (when the switch is on)
  };
  static constexpr DWORD kdwModeCount = 3;
  static constexpr BYTE kbyOffVelocity = 64;
  static constexpr int knSoftAttackDrop = 10;

  struct SListHeadAndTail {
    CLinkedEvent* m_poHead = nullptr;
    CLinkedEvent* m_poTail = nullptr;
  };

  CGlueNotes();
  virtual ~CGlueNotes();
  CGlueNotes(const CGlueNotes&) = delete;
  CGlueNotes& operator=(const CGlueNotes&) = delete;

  void Prepare(CNoteTracerTransposer& roTracer);
  void Discard(CNoteTracerTransposer& roTracer);
  void Execute(const CNoteTracerTransposer& roTracer, char chUnused, SListHeadAndTail& rtOut);

  // A mode out of range, as damaged style data may hold, turns glue off.
  void SetGlueMode(DWORD dwMode);
  DWORD GetGlueMode() const { return m_dwGlueMode; }
  void SetRepitch(bool bRepitch) { m_byRepitch = bRepitch ? 1 : 0; }
  bool GetRepitch() const { return m_byRepitch != 0; }
  bool IsPrepared() const { return m_bPrepared != 0; }
  uint32_t GetHeldCount() const { return m_tHeldNotes.m_uCount; }

 private:
  struct SChain {
    CLinkedEvent* m_poHead = nullptr;
    CLinkedEvent* m_poTail = nullptr;
    unsigned m_uCount = 0;
    void Append(CLinkedEvent* poEvent);
    CLinkedEvent* PopFront();
  };

  BYTE OnVelocity(BYTE byVelocity) const;
  static void AppendNotes(SChain& roChain, unsigned uCount, BYTE byCode, BYTE byTrack, BYTE byKey,
                          BYTE byVelocity);
  static void Link(SListHeadAndTail& rtOut, SChain& roChain);
  void PairIntoRepitches(BYTE byTrack, SChain& roOffs, SChain& roOns, SListHeadAndTail& rtOut) const;

  DWORD m_dwGlueMode = modeRepitch;
  CNoteTracer::TBuffer m_tHeldNotes;
  BYTE m_bPrepared = 0;
  BYTE m_byRepitch = 1;
};
