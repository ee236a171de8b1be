/*
 * Works out the events that carry a track from the notes it was sounding to the notes its tracer
 * holds after a change. Prepare gives the tracer an empty buffer and keeps the old notes; Execute
 * later compares them with what the tracer has gathered since and links note-offs, note-ons or
 * repitches to the output, according to the glue mode. Discard puts the old notes back instead.
 * One of these two has to follow before Prepare is called again.
 */
#include "Varix/Libs/ArrLib/GlueNotes.h"

#include <cstring>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// The old sounding keys: a new note on one of them needs no attack of its own.
class CKeySet {
 public:
  CKeySet() { std::memset(m_adw, 0, sizeof m_adw); }
  void Set(int iBitID) {
    VARIX_ASSERT(iBitID >= 0 && iBitID < nBits);
    m_adw[iBitID >> 5] |= 1u << (iBitID & 31);
  }
  bool Test(int iBitID) const {
    VARIX_ASSERT(iBitID >= 0 && iBitID < nBits);
    return (m_adw[iBitID >> 5] >> (iBitID & 31)) & 1u;
  }

 private:
  static constexpr int nBits = 128;
  uint32_t m_adw[nBits / 32];
};
}  // namespace

CGlueNotes::CGlueNotes() { CNoteTracer::CreateBuffer(m_tHeldNotes, CNoteTracer::kInitialCapacity); }

CGlueNotes::~CGlueNotes() { CNoteTracer::FreeBuffer(m_tHeldNotes); }

void CGlueNotes::SetGlueMode(DWORD dwMode) { m_dwGlueMode = dwMode < kdwModeCount ? dwMode : modeOffsOnly; }

void CGlueNotes::Prepare(CNoteTracerTransposer& roTracer) {
  VARIX_ASSERT(!m_bPrepared);
  // The count is cleared before the swap, so the tracer starts with an empty buffer.
  m_tHeldNotes.m_uCount = 0;
  m_bPrepared = 1;
  roTracer.SwapBuffer(m_tHeldNotes);
}

void CGlueNotes::Discard(CNoteTracerTransposer& roTracer) {
  if (!m_bPrepared) return;
  m_bPrepared = 0;
  // After the swap back this buffer holds what the tracer gathered in between, which the zero
  // count drops.
  roTracer.SwapBuffer(m_tHeldNotes);
  m_tHeldNotes.m_uCount = 0;
}

void CGlueNotes::SChain::Append(CLinkedEvent* poEvent) {
  if (m_poTail) {
    m_poTail->SetNext(poEvent);
  } else {
    m_poHead = poEvent;
  }
  m_poTail = poEvent;
  ++m_uCount;
}

CLinkedEvent* CGlueNotes::SChain::PopFront() {
  CLinkedEvent* poEvent = m_poHead;
  m_poHead = poEvent->Next();
  if (!m_poHead) m_poTail = nullptr;
  poEvent->SetNext(nullptr);
  --m_uCount;
  return poEvent;
}

BYTE CGlueNotes::OnVelocity(BYTE byVelocity) const {
  if (m_dwGlueMode != modeSoftAttack) return byVelocity;
  const int nVelocity = byVelocity - knSoftAttackDrop;
  // The floor is 1 because a note-on with velocity 0 counts as a note-off in MIDI.
  return static_cast<BYTE>(nVelocity < 1 ? 1 : nVelocity);
}

void CGlueNotes::AppendNotes(SChain& roChain, unsigned uCount, BYTE byCode, BYTE byTrack, BYTE byKey,
                             BYTE byVelocity) {
  for (unsigned u = 0; u < uCount; ++u) {
    CLinkedEvent* poEvent = CEventPool::GetNewEvent();
    poEvent->SetChnMsg(byCode, byTrack, byKey, byVelocity);
    roChain.Append(poEvent);
  }
}

void CGlueNotes::Link(SListHeadAndTail& rtOut, SChain& roChain) {
  if (!roChain.m_poHead) return;
  if (rtOut.m_poTail) {
    rtOut.m_poTail->SetNext(roChain.m_poHead);
  } else {
    rtOut.m_poHead = roChain.m_poHead;
  }
  rtOut.m_poTail = roChain.m_poTail;
  // The events belong to the output now; clearing the chain keeps them from being linked twice.
  roChain = SChain();
}

void CGlueNotes::PairIntoRepitches(BYTE byTrack, SChain& roOffs, SChain& roOns, SListHeadAndTail& rtOut) const {
  SChain oRepitches;
  SChain oUsedOns;  // back to the pool in one go
  SChain oUnpairedOns;
  while (roOffs.m_uCount != 0 && roOns.m_uCount != 0) {
    CLinkedEvent* poOn = roOns.PopFront();
    if (poOn->GetData2() == 0) {
      // A silent note-on has nothing to move a sounding note to: it goes out as it is.
      oUnpairedOns.Append(poOn);
      continue;
    }
    CLinkedEvent* poOff = roOffs.PopFront();
    // Old key, track, new key and new velocity, from the low byte up: key 60 on track 2 moving to
    // key 64 at velocity 100 gives 0x6440023C. The note-off's event is reused to carry it.
    const DWORD dwWord = DWORD{poOff->GetData1()} | (DWORD{byTrack} << 8) | (DWORD{poOn->GetData1()} << 16) |
                         (DWORD{poOn->GetData2()} << 24);
    poOn->MakeEmpty();
    oUsedOns.Append(poOn);
    poOff->MakeEmpty();
    poOff->SetNoteRepitch(dwWord);
    oRepitches.Append(poOff);
  }
  if (oUsedOns.m_poHead) CLinkedEvent::FreeListChMsg(oUsedOns.m_poHead);
  // The loop ends with the offs or the ons used up, so at most one of these two leftover chains
  // adds events.
  Link(rtOut, oRepitches);
  Link(rtOut, roOffs);
  Link(rtOut, oUnpairedOns);
  Link(rtOut, roOns);
}

void CGlueNotes::Execute(const CNoteTracerTransposer& roTracer, char, SListHeadAndTail& rtOut) {
  if (!m_bPrepared) return;
  const BYTE byTrack = static_cast<BYTE>(roTracer.GetTrack());
  CKeySet oOldKeys;
  SChain oOffs;
  SChain oOns;

  for (uint32_t u = 0; u < m_tHeldNotes.m_uCount; ++u) {
    const CNoteTracer::CBufferedNote& rkoHeld = m_tHeldNotes.m_poEntries[u];
    const int nSounding = rkoHeld.GetKey() + rkoHeld.GetOffset();
    oOldKeys.Set(nSounding);
    const unsigned uHeldCount = rkoHeld.GetRedundancy();
    const CNoteTracer::CBufferedNote* pkoNow = roTracer.FindNote(rkoHeld.GetKey());
    // A note stands for its redundancy plus one events, so a held note with redundancy 2 that is
    // gone or has a new offset takes three note-offs. If it stays with redundancy 0, two are
    // enough.
    if (!pkoNow || pkoNow->GetOffset() != rkoHeld.GetOffset()) {
      AppendNotes(oOffs, uHeldCount + 1, EVSC_NOTEOFF, byTrack, static_cast<BYTE>(nSounding), kbyOffVelocity);
      continue;
    }
    const unsigned uNowCount = pkoNow->GetRedundancy();
    if (uNowCount < uHeldCount) {
      AppendNotes(oOffs, uHeldCount - uNowCount, EVSC_NOTEOFF, byTrack, static_cast<BYTE>(nSounding),
                  kbyOffVelocity);
    } else if (uNowCount > uHeldCount) {
      AppendNotes(oOns, uNowCount - uHeldCount, EVSC_NOTEON, byTrack, pkoNow->GetTransposedKey(),
                  OnVelocity(pkoNow->GetVelocity()));
    }
  }

  if (m_dwGlueMode != modeOffsOnly) {
    for (uint32_t u = 0; u < roTracer.GetCount(); ++u) {
      const CNoteTracer::CBufferedNote& rkoNow = roTracer.GetNote(u);
      const int transposedKey = rkoNow.GetKey() + rkoNow.GetOffset();
      VARIX_ASSERT(transposedKey >= 0);
      // Keys that sounded before are passed over; notes kept at the same offset had their counts
      // settled in the first loop.
      if (oOldKeys.Test(transposedKey)) continue;
      AppendNotes(oOns, rkoNow.GetRedundancy() + 1u, EVSC_NOTEON, byTrack, static_cast<BYTE>(transposedKey),
                  OnVelocity(rkoNow.GetVelocity()));
    }
  }

  switch (m_dwGlueMode) {
    case modeOffsOnly:
      Link(rtOut, oOffs);
      // The first loop makes note-ons for grown counts in this mode too, and they go back to the
      // pool unused.
      if (oOns.m_poHead) CLinkedEvent::FreeListChMsg(oOns.m_poHead);
      break;
    case modeSoftAttack:
      Link(rtOut, oOffs);
      Link(rtOut, oOns);
      break;
    case modeRepitch:
      if (m_byRepitch) {
        PairIntoRepitches(byTrack, oOffs, oOns, rtOut);
      } else {
        Link(rtOut, oOffs);
        Link(rtOut, oOns);
      }
      break;
    default:
      VARIX_ASSERT(0);
  }
  m_bPrepared = 0;
}
