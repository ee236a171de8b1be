#pragma once
// Memory of held notes: which keys sound, with what velocity, how many times each was
// struck without release and (for the transposer) which key actually sounded, so that a
// track can release or re-send them later without keeping the events.
#include <cstdint>

#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CNoteTracerTransposer;

// Receives the note-offs a transposer builds when a held key is struck again under
// another transposition.
class INoteTransposerListener {
 public:
  virtual void OnRejectNotesForTransposeConflict(CNoteTracerTransposer& roTracer,
                                                 CLinkedEvent* poFirst, CLinkedEvent* poLast,
                                                 BYTE byKey) = 0;

 protected:
  ~INoteTransposerListener() = default;
};

class CNoteTracer {
 public:
  // One held note, packed in a word: byte 0 redundancy count, byte 1 signed offset,
  // byte 2 key as received, byte 3 velocity.
  class CBufferedNote {
   public:
    static constexpr BYTE kMaxRedundancy = 0xFF;

    CBufferedNote() = default;
    explicit CBufferedNote(DWORD dwPacked) : m_dwPacked(dwPacked) {}
    CBufferedNote(BYTE byKey, BYTE byVelocity, int8_t chOffset = 0, BYTE byRedundancy = 0)
        : m_dwPacked(DWORD{byRedundancy} | (DWORD{static_cast<BYTE>(chOffset)} << 8) |
                     (DWORD{byKey} << 16) | (DWORD{byVelocity} << 24)) {}

    DWORD GetPacked() const { return m_dwPacked; }
    BYTE GetRedundancy() const { return static_cast<BYTE>(m_dwPacked); }
    int8_t GetOffset() const { return static_cast<int8_t>(static_cast<BYTE>(m_dwPacked >> 8)); }
    BYTE GetKey() const { return static_cast<BYTE>(m_dwPacked >> 16); }
    BYTE GetVelocity() const { return static_cast<BYTE>(m_dwPacked >> 24); }
    BYTE GetTransposedKey() const { return static_cast<BYTE>(GetKey() + GetOffset()); }

    // The count lives in one byte: it saturates, so a run of strikes can never carry into
    // the offset byte and change the key a later note-off releases.
    void AddRedundancy() {
      if (GetRedundancy() < kMaxRedundancy) ++m_dwPacked;
    }
    void DropRedundancy() {
      if (GetRedundancy() > 0) --m_dwPacked;
    }

   private:
    DWORD m_dwPacked = 0;
  };

  struct TBuffer {
    CBufferedNote* m_poEntries = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t m_uCount = 0;
  };

  static constexpr BYTE kNotHeld = 0xFF;
  static constexpr uint32_t kInitialCapacity = 32;

  explicit CNoteTracer(unsigned uTrackNumber);
  virtual ~CNoteTracer();
  CNoteTracer(const CNoteTracer&) = delete;
  CNoteTracer& operator=(const CNoteTracer&) = delete;

  virtual void RendundantInsertion(CBufferedNote& roHeld, const CBufferedNote& roNew);

  static void CreateBuffer(TBuffer& roBuffer, uint32_t uEntries);
  static void ReallocBuffer(TBuffer& roBuffer, uint32_t uEntries);
  static void FreeBuffer(TBuffer& roBuffer);

  void InsertNote(const CBufferedNote& roEntry);
  void InsertNote(BYTE byKey, BYTE byVelocity) { InsertNote(CBufferedNote(byKey, byVelocity)); }
  void RemoveNote(BYTE byKey);
  // Appends packed entries (CBufferedNote words) of keys that are not held, in their order,
  // as inserting each would.
  void AppendNotes(const DWORD* pkdwPacked, uint32_t uCount);
  void Clear();
  void SwapBuffer(TBuffer& roOther);

  // One SOUNDON (key, velocity) or SOUNDOFF (key, 64) per held instance, in buffer order.
  unsigned AppendSoundOns(CLinkedEvent*& rpoTail) const;
  unsigned AppendSoundOffs(CLinkedEvent*& rpoTail) const;

  bool IsHeld(BYTE byKey) const { return byKey < 128 && m_abyKeyIndex[byKey] != kNotHeld; }
  // The entry of a held key, null when the key is not held.
  const CBufferedNote* FindNote(BYTE byKey) const {
    return byKey < 128 && m_abyKeyIndex[byKey] != kNotHeld ? &m_oNotes.m_poEntries[m_abyKeyIndex[byKey]] : nullptr;
  }
  uint32_t GetCount() const { return m_oNotes.m_uCount; }
  uint32_t GetCapacity() const { return m_oNotes.m_uCapacity; }
  const CBufferedNote& GetNote(uint32_t uIndex) const {
    VARIX_ASSERT(uIndex < m_oNotes.m_uCount);
    return m_oNotes.m_poEntries[uIndex];
  }
  unsigned GetTrack() const { return m_uTrackNumber; }
  void SetTrack(unsigned uTrackNumber) { m_uTrackNumber = uTrackNumber; }

 protected:
  CBufferedNote* FindHeldNote(BYTE byKey) { return const_cast<CBufferedNote*>(FindNote(byKey)); }
  void AppendNote(const CBufferedNote& roEntry);
  // Appends, per held instance, an event of the code on the entry's key (sounding key when
  // bTransposed) with the entry's velocity, or 64 when bVelocity64.
  unsigned AppendPerInstance(CLinkedEvent*& rpoTail, BYTE byCode, bool bTransposed,
                             bool bVelocity64) const;

 private:
  void RebuildIndex();

  BYTE m_abyKeyIndex[128];
  TBuffer m_oNotes;
  unsigned m_uTrackNumber;
};

// A note tracer that also records the transposition each note sounded with, so that its
// note-off sounds the same key after the transposition changed.
class CNoteTracerTransposer : public CNoteTracer {
 public:
  explicit CNoteTracerTransposer(unsigned uTrackNumber) : CNoteTracer(uTrackNumber) {}

  void RendundantInsertion(CBufferedNote& roHeld, const CBufferedNote& roNew) override;

  // Key + transposition, moved by whole octaves back into 0-127.
  static BYTE FoldKey(BYTE byKey, int8_t chTransposition);

  BYTE TraceNoteOn(const CLinkedEvent& roNoteOn);
  BYTE TraceNoteOff(BYTE byKey);
  BYTE TraceRepitch(BYTE byNewKey, BYTE byVelocity);

  unsigned AppendNoteOns(CLinkedEvent*& rpoTail) const;
  unsigned AppendNoteOffs(CLinkedEvent*& rpoTail) const;

  // The offset a note-off of the key would use now: recorded at note-on, or current.
  int8_t GetNoteOffTranspose(BYTE byKey) const;

  void SetListener(INoteTransposerListener* poListener) { m_poListener = poListener; }
  INoteTransposerListener* GetListener() const { return m_poListener; }
  void SetTransposition(int8_t chTransposition) { m_chTransposition = chTransposition; }
  int8_t GetTransposition() const { return m_chTransposition; }

 private:
  BYTE TraceKeyOn(BYTE byKey, BYTE byVelocity);

  INoteTransposerListener* m_poListener = nullptr;
  int8_t m_chTransposition = 0;
};

// The trace of every note on the real-time paths, inline: each router track and pattern
// player asks for it per note.

inline void CNoteTracer::AppendNote(const CBufferedNote& roEntry) {
  const BYTE byKey = roEntry.GetKey();
  VARIX_ASSERT(byKey < 128);
  if (m_oNotes.m_uCount == m_oNotes.m_uCapacity) ReallocBuffer(m_oNotes, 2 * m_oNotes.m_uCapacity);
  m_abyKeyIndex[byKey] = static_cast<BYTE>(m_oNotes.m_uCount);
  m_oNotes.m_poEntries[m_oNotes.m_uCount++] = roEntry;
}

inline void CNoteTracer::InsertNote(const CBufferedNote& roEntry) {
  if (CBufferedNote* poHeld = FindHeldNote(roEntry.GetKey())) {
    RendundantInsertion(*poHeld, roEntry);
  } else {
    AppendNote(roEntry);
  }
}

inline void CNoteTracer::RemoveNote(BYTE byKey) {
  CBufferedNote* poHeld = FindHeldNote(byKey);
  if (!poHeld) return;
  if (poHeld->GetRedundancy() > 0) {
    poHeld->DropRedundancy();
    return;
  }
  // Constant-time removal: the last entry fills the gap.
  const BYTE byFreed = m_abyKeyIndex[byKey];
  const CBufferedNote& roLast = m_oNotes.m_poEntries[--m_oNotes.m_uCount];
  if (byFreed != m_oNotes.m_uCount) {
    m_oNotes.m_poEntries[byFreed] = roLast;
    m_abyKeyIndex[roLast.GetKey()] = byFreed;
  }
  m_abyKeyIndex[byKey] = kNotHeld;
}

inline BYTE CNoteTracerTransposer::FoldKey(BYTE byKey, int8_t chTransposition) {
  int iKey = int{byKey} + chTransposition;
  while (iKey > 127) iKey -= 12;
  while (iKey < 0) iKey += 12;
  return static_cast<BYTE>(iKey);
}

inline BYTE CNoteTracerTransposer::TraceKeyOn(BYTE byKey, BYTE byVelocity) {
  const BYTE bySounding = FoldKey(byKey, m_chTransposition);
  InsertNote(CBufferedNote(byKey, byVelocity, static_cast<int8_t>(bySounding - byKey)));
  return bySounding;
}

inline BYTE CNoteTracerTransposer::TraceNoteOn(const CLinkedEvent& roNoteOn) {
  return TraceKeyOn(roNoteOn.GetData1(), roNoteOn.GetData2());
}

inline BYTE CNoteTracerTransposer::TraceRepitch(BYTE byNewKey, BYTE byVelocity) {
  return TraceKeyOn(byNewKey, byVelocity);
}

inline BYTE CNoteTracerTransposer::TraceNoteOff(BYTE byKey) {
  const CBufferedNote* poHeld = FindNote(byKey);
  if (!poHeld) return FoldKey(byKey, m_chTransposition);
  const BYTE bySounding = poHeld->GetTransposedKey();
  RemoveNote(byKey);
  return bySounding;
}
