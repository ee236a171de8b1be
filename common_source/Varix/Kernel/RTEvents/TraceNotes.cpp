/*
 * Tracks which keys are held, once as plain keys and once, in the transposing tracer, with the
 * offset they sounded with. Held notes lie densely in a heap buffer, and a byte table maps a key
 * to its position there, so buffer and table must change together. Repeated strikes are counted as
 * redundancy on one entry. The append methods walk the buffer and build on or off events from it
 * without altering it.
 */
#include "Varix/Kernel/RTEvents/TraceNotes.h"

#include <cstdlib>
#include <cstring>

#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CNoteTracer::CNoteTracer(unsigned uTrackNumber) : m_uTrackNumber(uTrackNumber) {
  std::memset(m_abyKeyIndex, kNotHeld, sizeof m_abyKeyIndex);
  CreateBuffer(m_oNotes, kInitialCapacity);
}

CNoteTracer::~CNoteTracer() { FreeBuffer(m_oNotes); }

void CNoteTracer::CreateBuffer(TBuffer& roBuffer, uint32_t uEntries) {
  roBuffer.m_poEntries = static_cast<CBufferedNote*>(std::malloc(uEntries * sizeof(CBufferedNote)));
  if (!roBuffer.m_poEntries) VARIX_ASSERT(false);
  roBuffer.m_uCapacity = uEntries;
  roBuffer.m_uCount = 0;
}

// Grows the buffer and keeps count and positions, so the key table stays valid. The entries are
// moved as raw bytes, which requires CBufferedNote to stay trivially copyable.
void CNoteTracer::ReallocBuffer(TBuffer& roBuffer, uint32_t uEntries) {
  if (!roBuffer.m_poEntries) VARIX_ASSERT(false);
  void* pvGrown = std::realloc(roBuffer.m_poEntries, uEntries * sizeof(CBufferedNote));
  if (!pvGrown) VARIX_ASSERT(false);
  roBuffer.m_poEntries = static_cast<CBufferedNote*>(pvGrown);
  roBuffer.m_uCapacity = uEntries;
}

void CNoteTracer::FreeBuffer(TBuffer& roBuffer) {
  std::free(roBuffer.m_poEntries);
  roBuffer.m_poEntries = nullptr;
  roBuffer.m_uCapacity = 0;
  roBuffer.m_uCount = 0;
}

void CNoteTracer::RendundantInsertion(CBufferedNote& roHeld, const CBufferedNote&) {
  roHeld.AddRedundancy();
}

void CNoteTracer::AppendNotes(const DWORD* pkdwPacked, uint32_t uCount) {
  uint32_t uCapacity = m_oNotes.m_uCapacity;
  // Doubling zero would never end the loop below. With capacity 32, 30 notes held and 10 to add,
  // 40 exceeds 32 and the buffer grows to 64.
  VARIX_ASSERT(uCapacity > 0);
  while (m_oNotes.m_uCount + uCount > uCapacity) uCapacity *= 2;
  if (uCapacity != m_oNotes.m_uCapacity) ReallocBuffer(m_oNotes, uCapacity);
  for (uint32_t u = 0; u < uCount; ++u) {
    const CBufferedNote oEntry(pkdwPacked[u]);
    // The range test comes first because the key indexes the table. A key repeated within the same
    // input is caught too, as the previous pass has already entered it.
    VARIX_ASSERT(oEntry.GetKey() < 128 && m_abyKeyIndex[oEntry.GetKey()] == kNotHeld);
    m_abyKeyIndex[oEntry.GetKey()] = static_cast<BYTE>(m_oNotes.m_uCount);
    m_oNotes.m_poEntries[m_oNotes.m_uCount++] = oEntry;
  }
}

void CNoteTracer::Clear() {
  std::memset(m_abyKeyIndex, kNotHeld, sizeof m_abyKeyIndex);
  m_oNotes.m_uCount = 0;
}

// Exchanges buffers by pointer, so no entry is copied. Passing an empty buffer takes the held
// notes out and leaves the tracer empty; the caller then owns what it receives.
void CNoteTracer::SwapBuffer(TBuffer& roOther) {
  // The tracer must never be left without storage, since AppendNotes needs a capacity above zero.
  if (!roOther.m_poEntries) CreateBuffer(roOther, kInitialCapacity);
  const TBuffer oMine = m_oNotes;
  m_oNotes = roOther;
  roOther = oMine;
  RebuildIndex();
}

void CNoteTracer::RebuildIndex() {
  std::memset(m_abyKeyIndex, kNotHeld, sizeof m_abyKeyIndex);
  // Each key may appear once and a key index is a byte: at most 128 entries.
  VARIX_ASSERT(m_oNotes.m_uCount <= 128);
  for (uint32_t u = 0; u < m_oNotes.m_uCount; ++u) {
    const BYTE byKey = m_oNotes.m_poEntries[u].GetKey();
    VARIX_ASSERT((byKey < 128) && (m_abyKeyIndex[byKey] == kNotHeld));
    m_abyKeyIndex[byKey] = static_cast<BYTE>(u);
  }
}

unsigned CNoteTracer::AppendPerInstance(CLinkedEvent*& rpoTail, BYTE byCode, bool bTransposed,
                                        bool bVelocity64) const {
  VARIX_ASSERT(rpoTail);
  unsigned uAppended = 0;
  for (uint32_t u = 0; u < m_oNotes.m_uCount; ++u) {
    const CBufferedNote& roNote = m_oNotes.m_poEntries[u];
    const BYTE byKey = bTransposed ? roNote.GetTransposedKey() : roNote.GetKey();
    const BYTE byVelocity = bVelocity64 ? 64 : roNote.GetVelocity();
    // Redundancy counts the extra strikes only, hence the inclusive bound: a key struck three
    // times has redundancy 2 and yields three events.
    for (unsigned uInstance = 0; uInstance <= roNote.GetRedundancy(); ++uInstance) {
      CChnMsgList::Append(rpoTail, byCode, static_cast<BYTE>(m_uTrackNumber), byKey, byVelocity);
      ++uAppended;
    }
  }
  return uAppended;
}

unsigned CNoteTracer::AppendSoundOns(CLinkedEvent*& rpoTail) const {
  return AppendPerInstance(rpoTail, EVSC_SOUNDON, false, false);
}

unsigned CNoteTracer::AppendSoundOffs(CLinkedEvent*& rpoTail) const {
  return AppendPerInstance(rpoTail, EVSC_SOUNDOFF, false, true);
}

// ---- CNoteTracerTransposer

int8_t CNoteTracerTransposer::GetNoteOffTranspose(BYTE byKey) const {
  // A held key answers with its stored offset: struck at +2, it still gives 2 after the
  // transposition moves to +5. Otherwise the offset is what folding the key really yields.
  const CBufferedNote* poHeld = FindNote(byKey);
  return poHeld ? poHeld->GetOffset() : static_cast<int8_t>(FoldKey(byKey, m_chTransposition) - byKey);
}

void CNoteTracerTransposer::RendundantInsertion(CBufferedNote& roHeld, const CBufferedNote& roNew) {
  if (roHeld.GetOffset() == roNew.GetOffset()) {
    roHeld.AddRedundancy();
    return;
  }
  // The transposition changed while the key was held: release every instance of the old
  // sounding key before the new one starts, so at most one transposition is held per key.
  CChnMsgList oOffs;
  for (unsigned uInstance = 0; uInstance <= roHeld.GetRedundancy(); ++uInstance) {
    CChnMsgList::Append(oOffs.Tail(), EVSC_NOTEOFF, static_cast<BYTE>(GetTrack()),
                        roHeld.GetTransposedKey(), 64);
  }
  CLinkedEvent* poLast = oOffs.Last();
  CLinkedEvent* poFirst = oOffs.Take();
  // The listener takes ownership of the chain. It is called before roHeld is overwritten, so it
  // still sees the old entry.
  if (m_poListener) {
    m_poListener->OnRejectNotesForTransposeConflict(*this, poFirst, poLast, roHeld.GetKey());
  } else {
    CChnMsgList::FreeList(poFirst);
  }
  roHeld = roNew;
}

unsigned CNoteTracerTransposer::AppendNoteOns(CLinkedEvent*& rpoTail) const {
  return AppendPerInstance(rpoTail, EVSC_NOTEON, true, false);
}

unsigned CNoteTracerTransposer::AppendNoteOffs(CLinkedEvent*& rpoTail) const {
  return AppendPerInstance(rpoTail, EVSC_NOTEOFF, true, true);
}
