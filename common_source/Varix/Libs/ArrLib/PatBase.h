#pragma once
// Pattern players: each plays one style track of one chord variation. A player is a
// sequence that takes its events from its own decoder, passes notes through the track
// arrangement it contains and puts the results on its router track. At the end of its
// pattern it loops; a seek replays the pattern silently up to the target, so that the
// track traces the controllers and held notes the pattern would have left there (from the
// nearest seek point of its stream, with the same result as from the start).
//
// Serialised body: logical track (1 byte) | decoder handle in the style's decoder pool
// (2 bytes). The decoder itself lives in the pool and is read when the owner is set.
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"
#include "Varix/Kernel/Utils/Prealloc.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/ArrOwner.h"
#include "Varix/Libs/ArrLib/ArrgmAccompTrk.h"
#include "Varix/Libs/ArrLib/ArrgmBassTrk.h"
#include "Varix/Libs/ArrLib/ArrgmDrumTrk.h"
#include "Varix/Libs/ArrLib/PatOwnerBase.h"

class CTrackBase;

class CPatBase : public CSeqBase, public CArrOwner {
 public:
  static constexpr WORD kwOrderKey = 4;
  static constexpr WORD kwNoDecoder = 0xFFFF;
  static constexpr DWORD kdwBodySize = 3;
  // The body rounded up with the next object's alignment fill.
  static constexpr DWORD kdwBodyStep = 6;

  CPatBase() = default;
  ~CPatBase() override;

  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL SkipBody(CMStream& roStream) override;
  BOOL ReadHeader(CMStream& roStream) override;
  TTICK GetDuration() override;
  WORD GetSlotOrder() const override { return kwOrderKey; }
  TTICK OnHappen() override;
  // Replays from the pattern start to the target (reduced modulo the length) with the track
  // muted; events exactly at the target are left for OnHappen.
  TTICK OnSeek(TTICK& rtTick, ESeekMode eMode) override;
  void OnStart() override;

  // Takes the owner's track and a new decoder of the pattern's stream; FALSE without them.
  virtual BOOL SetPatOwner(IPatOwnerBase* poOwner);
  virtual void OnParamsChanged() = 0;
  // A single event; FALSE drops it, TRUE sends it and whatever the arrangement linked after it.
  virtual BOOL ProcessNoteOn(CLinkedEvent& roEvent) = 0;
  virtual BOOL ProcessNoteOff(CLinkedEvent& roEvent) = 0;
  virtual BOOL ProcessSoundOn(CLinkedEvent& roEvent) = 0;
  virtual BOOL ProcessSoundOff(CLinkedEvent& roEvent) = 0;
  virtual BOOL ProcessNoteDur(CLinkedEvent&) { return FALSE; }
  virtual void Rechord(CChord oChord, BYTE byChordByte, int8_t chChordFlag) = 0;
  virtual void OnChordChanged() {}
  virtual void Refresh() {}
  virtual void PrepareSeek();
  // Channel messages that are traced and sent as they are, never arranged.
  static bool IsControlCode(BYTE byCode);
  // The seek's replay of one list: notes only into the extractor, the rest traced silently.
  virtual void ReplaySilently(CLinkedEvent* poList);
  // The held notes of the extractor, arranged and traced in the track, never sent.
  virtual void TraceExtractedNotes();
  // Whether the seek may start from the stream's seek points (PatSeekPoints.h): only where
  // the replay is this class's own, which the points reproduce.
  virtual bool UsesSeekPoints() const { return true; }

  // The arrangement's questions, answered by the owner for this player's track.
  void GetDrumRemap(SDrumRemap& rtRemap) override { m_poOwner->GetDrumRemap(this, rtRemap); }
  void GetArrangeParams(SArrangeParams& rtParams) override { m_poOwner->GetArrangeParams(this, rtParams); }
  void GetNTTParams(SNTTParams& rtParams) override { m_poOwner->GetNTTParams(this, rtParams); }
  int8_t GetCapo() override { return m_poOwner->GetCapo(this); }
  void GetPrevChord(CChord& roChord) override { m_poOwner->GetPrevChord(this, roChord); }
  CChord GetOrigChord() override;
  BYTE GetTensionEnable() override { return m_poOwner->GetTensionEnable(this); }
  BYTE GetBassFollowsChord() override { return m_poOwner->GetBassFollowsChord(this); }
  BYTE GetScriptTableId() override;
  int GetWheel() override;
  CTrackBase* GetTrack() override { return m_poTrack; }
  void OnChordParams() override {}
  DWORD GetStringRangeFirst() override { return m_poOwner->GetStringRangeFirst(this); }
  DWORD GetStringRangeSecond() override { return m_poOwner->GetStringRangeSecond(this); }
  TTICK TicksToNextEvent() override;
  int8_t GetTrackMemory() override { return m_poOwner->GetTrackMemory(this); }
  void SetTrackMemory(int8_t chValue) override { m_poOwner->SetTrackMemory(this, chValue); }
  const CLinkedEvent* GetNextEvents() override { return nullptr; }

  BYTE GetLogicalTrack() const { return m_byLogicalTrack; }
  WORD GetDecoderHandle() const { return m_hDecoder; }
  CDecBase* GetDecoder() const { return m_poDecObject; }
  IPatOwnerBase* GetPatOwner() const { return m_poOwner; }

 private:
  // Plays one list of channel messages on the track.
  void OutEvents(CLinkedEvent* poList);
  // Puts and sends each event of an arranged chain.
  void SendChain(CLinkedEvent* poChain, void (CTrackBase::*pfnPut)(CLinkedEvent*));
  // Runs a list of meta events: the end of the track loops the pattern. Answers the delta
  // to the next wake-up.
  // rbLooped is set when the list held the end of track and the pattern went back to its start.
  TTICK ExecuteMetaEvents(CLinkedEvent* poList, TTICK tDelta, bool& rbLooped);
  // Places the seek's replay at its start; answers the replay's position there.
  TTICK StartReplay(TTICK tTarget);
  void DestroyDecoder();

  CTrackBase* m_poTrack = nullptr;
  CDecBase* m_poDecObject = nullptr;
  BYTE m_byLogicalTrack = 0;
  WORD m_hDecoder = kwNoDecoder;
  IPatOwnerBase* m_poOwner = nullptr;
};

// A player with its arrangement: every per-class operation goes to the arrangement's
// operation of the same role.
template <class TArrangement>
class TPatArranged : public CPatBase {
 public:
  BOOL SetPatOwner(IPatOwnerBase* poOwner) override {
    if (!CPatBase::SetPatOwner(poOwner)) return FALSE;
    return m_oArrangement.SetOwner(this);
  }
  void OnParamsChanged() override { m_oArrangement.RefreshParameters(); }
  BOOL ProcessNoteOn(CLinkedEvent& roEvent) override { return m_oArrangement.ProcessNoteOn(roEvent); }
  BOOL ProcessNoteOff(CLinkedEvent& roEvent) override { return m_oArrangement.ProcessNoteOff(roEvent); }
  BOOL ProcessSoundOn(CLinkedEvent& roEvent) override { return m_oArrangement.ProcessSoundOn(roEvent); }
  // A sound ends only where sounds were arranged: while the arrangement holds a chord.
  BOOL ProcessSoundOff(CLinkedEvent&) override { return m_oArrangement.HasChord(); }
  void Rechord(CChord oChord, BYTE byChordByte, int8_t chChordFlag) override {
    m_oArrangement.SetChord(oChord, byChordByte, chChordFlag);
  }

  const TArrangement& GetArrangement() const { return m_oArrangement; }

 protected:
  TArrangement m_oArrangement;
};

// Operator new and delete of a player class from its own preallocated pool.
template <class T, int N>
class TPatPooled {
 public:
  static constexpr int kiPoolCount = N;
  static CPool& Pool() {
    static CPool s_oPool(sizeof(T), N);
    return s_oPool;
  }
  static void* operator new(size_t uSize) {
    VARIX_ASSERT(uSize == sizeof(T));
    return Pool().Alloc();
  }
  static void operator delete(void* pvObject) { Pool().Free(pvObject); }
};

// Drum and percussion tracks: keys remapped, sounds dropped, the chord ignored.
class CPatMappedInstr : public TPatArranged<CDrumTrackArrangement>, public TPatPooled<CPatMappedInstr, 16> {
 public:
  static constexpr WORD kwClassId = 3;
  static const SRTClassInfo sm_oClassInfo;
  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  using TPatPooled<CPatMappedInstr, 16>::operator new;
  using TPatPooled<CPatMappedInstr, 16>::operator delete;
};

class CPatBass : public TPatArranged<CBassTrackArrangement>, public TPatPooled<CPatBass, 4> {
 public:
  static constexpr WORD kwClassId = 4;
  static const SRTClassInfo sm_oClassInfo;
  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  using TPatPooled<CPatBass, 4>::operator new;
  using TPatPooled<CPatBass, 4>::operator delete;
};

class CPatAccomp : public TPatArranged<CAccompTrackArrangement>, public TPatPooled<CPatAccomp, 48> {
 public:
  static constexpr WORD kwClassId = 5;
  static const SRTClassInfo sm_oClassInfo;
  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  using TPatPooled<CPatAccomp, 48>::operator new;
  using TPatPooled<CPatAccomp, 48>::operator delete;
};
