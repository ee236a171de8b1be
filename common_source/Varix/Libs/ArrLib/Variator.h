#pragma once
// The chord-variation player: the music of one style element for a group of chord types.
// Its own decoder reads the control track, whose meta events start patterns (from a tick
// of their own), pause them and set the level; it owns up to 63 pattern players and hands
// them their track, decoder and style parameters as their IPatOwnerBase.
//
// Serialised body (class id 6): the control-track decoder | pattern count (1 byte) | the
// pattern objects, each aligned with its class id.
#include "Varix/Kernel/SeqBase/SeqByDec.h"
#include "Varix/Libs/ArrLib/PatBase.h"
#include "Varix/Libs/ArrLib/VarOwnerBase.h"

class CSerializedObjPool;

class CVariator : public CSeqByDecoder, public IPatOwnerBase {
 public:
  static constexpr WORD kwClassId = 6;
  static constexpr WORD kwOrderKey = 3;
  static constexpr BYTE kbyDefaultLevel = 100;
  static constexpr TTICK kNotPlaying = 0xFFFFFFFFu;
  static const SRTClassInfo sm_oClassInfo;

  // Control-track meta events (meta type 0x7E), by their first data byte.
  enum EControl : BYTE { ctrlLevel = 2, ctrlStartPattern = 3, ctrlPausePattern = 4 };

  struct SPatData {
    CPatBase* poPattern = nullptr;
    TTICK tStartOffset = 0;  // the pattern's own tick at its start
    TTICK tStartTime = kNotPlaying;  // the control-track tick of its start
    bool IsPlaying() const { return tStartTime != kNotPlaying; }
  };

  CVariator();
  ~CVariator() override;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL ReleaseResource() override;
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL ReadHeader(CMStream& roStream) override;
  BOOL SetWheelProvider(IWheelProvider* poProvider) override;
  BOOL SetTrackOwner(ITrackOwner* poOwner) override;
  TTICK GetDuration() override;
  WORD GetSlotOrder() const override { return kwOrderKey; }
  TTICK OnHappen() override;
  TTICK OnSeek(TTICK& rtTick, ESeekMode eMode) override;
  void DetachAll() override;
  void OnStart() override;
  void OnPause() override;

  void SetVarOwner(IVarOwnerBase* poOwner);
  void Rewind();
  // The chord changed and the chord variation stays: patterns take the chord in place.
  void RechordPatterns(CChord oChord, BYTE byChordByte, int8_t chTransposition);
  void NotifyChordChanged();
  void RefreshPatternsNow();
  void RefreshParams();

  // IPatOwnerBase: the answers for the pattern's logical track.
  void GetInOutObjects(CPatBase* poPattern, CTrackBase*& rpoTrack, CDecBase*& rpoDecoder) override;
  void GetArrangeParams(CPatBase* poPattern, SArrangeParams& rtParams) override;
  void GetNTTParams(CPatBase* poPattern, SNTTParams& rtParams) override;
  void GetDrumRemap(CPatBase* poPattern, SDrumRemap& rtRemap) override;
  BYTE GetTensionEnable(CPatBase* poPattern) override;
  BYTE GetBassFollowsChord(CPatBase*) override { return m_tParams.m_byBassFollowsChord; }
  void GetPrevChord(CPatBase*, CChord& roChord) override { roChord = m_tParams.m_oPrevChord; }
  BYTE GetTimingSpread(CPatBase* poPattern) override;
  int8_t GetCapo(CPatBase* poPattern) override;
  DWORD GetStringRangeFirst(CPatBase* poPattern) override;
  DWORD GetStringRangeSecond(CPatBase* poPattern) override;
  int8_t GetTrackMemory(CPatBase* poPattern) override;
  void SetTrackMemory(CPatBase* poPattern, int8_t chValue) override;

  unsigned GetNumPatterns() const { return m_uNumPatterns; }
  const SPatData& GetPatData(unsigned uIndex) const;
  BYTE GetLevel() const { return m_byLevel; }
  const IVarOwnerBase::SVarParams& GetParams() const { return m_tParams; }

 private:
  // The logical track of a pattern, checked against the track count.
  unsigned TrackOf(const CPatBase* poPattern) const;
  void FetchParams();
  // Gives every pattern this player as its owner; on a failure the patterns are dropped.
  BOOL OwnPatterns();
  void DestroyPatterns();
  void StopPatterns();
  // The pattern's own position at the player's tick.
  TTICK PatternPosition(const SPatData& rtPat, TTICK tPlayerTick) const;
  // Seeks a playing pattern to where the player is; a running one keeps running from there.
  static void SeekAndStart(CPatBase& roPattern, TTICK tPosition);
  void SeekPatternInPlace(SPatData& rtPat);
  // Takes and runs the next control list; FALSE when none could be taken.
  bool RunNextControlList();
  void MetaEvent(const CLinkedEvent& rkoEvent);
  void EngineEvent(const BYTE* pkbyData, int iLength);
  void SeekAndStartPattern(unsigned uPatNumber, TTICK tOffset);
  void PausePattern(unsigned uPatNumber);

  bool m_bSeeking = false;
  BYTE m_byLevel = kbyDefaultLevel;
  SPatData m_atPatterns[64];
  IVarOwnerBase::SVarParams m_tParams;
  IVarOwnerBase* m_poVarOwner = nullptr;
  ITrackOwner* m_poTrackOwner = nullptr;
  CSerializedObjPool* m_poDecoderPool = nullptr;
  unsigned m_uNumPatterns = 0;
};
