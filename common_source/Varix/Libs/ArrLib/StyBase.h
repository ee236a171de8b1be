#pragma once
// A loaded style: the resource header read in place, the current style element, the two
// sequences that can sound for an element (the chord-variation player, and the count-in
// sequence for the built-in count-in and break), the chord variation picked for the current
// chord, the element's track sounds, and the play position carried over when the element or
// the chord changes. Itself a sequence whose meter is the current element's; it carries no
// events of its own. CStyle adds the element state machine.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "Varix/Libs/ArrLib/SeqCountIn.h"
#include "Varix/Libs/ArrLib/StyBaseOwner.h"
#include "Varix/Libs/ArrLib/StyleResData.h"
#include "Varix/Libs/ArrLib/VarOwnerBase.h"

class CArrTrackBase;
class CLinkedEvent;

class CStyBase : public CSeqBase, public ITransportListener, public IVarOwnerBase {
 public:
  static constexpr int knTracks = SStyleResData::knTracks;
  static constexpr int knCtrls = 128;
  static constexpr BYTE kbyNotRecorded = 0xFF;
  static constexpr WORD kwOrder = 2;
  static constexpr WORD kwDefaultTimeSign = 0x0204;

  // The five controller lists (byte lists ended by 0xFF) the arranger installs at start.
  enum ECtrlList { listRead = 0, listElem, listChoVar, listChord, listStop, numof_lists };

  CStyBase();
  ~CStyBase() override;

  // ---- Serialisation (the resource layout is StyleResData.h)
  BOOL ReleaseResource() override;
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL ReadHeader(CMStream& roStream) override;

  // ---- Sequence
  BOOL SetWheelProvider(IWheelProvider* poProvider) override;
  BOOL SetTransportListener(ITransportListener* poListener) override;
  BOOL SetTrackOwner(ITrackOwner* poOwner) override;
  WORD GetSlotOrder() const override { return kwOrder; }
  TTICK OnHappen() override;
  TTICK OnSeek(TTICK& rtTick, ESeekMode eMode) override;
  void OnStart() override;
  void OnPause() override;

  // ---- Children's transport (the style listens to its player and count-in)
  void OnStarted(CSeqBase*) override {}
  void OnPaused(CSeqBase*) override {}
  void OnRepositioned(CSeqBase* poSeq) override;
  void OnSought(CSeqBase*, TTICK) override {}
  TTICK OnSequenceEnded(CSeqBase* poSeq) override;

  // ---- Chord
  virtual void SetChord(CChord oChord, int8_t chTransposition);
  virtual void RefreshPatterns();

  // ---- What the chord-variation player asks of its owner
  // The current element must be a regular one.
  void GetVarParams(CVariator* poPlayer, SVarParams& rtParams) override;
  CSerializedObjPool* GetDecoderPool() override { return &m_oDecoderPool; }
  void OnVarLevel(BYTE byValue) override;
  void CancelGlue(BYTE byTrack) override;
  void SetTrackMemory(BYTE byTrack, int8_t chValue) override;
  const int8_t* GetTrackMemory() const { return m_achTrackMemory; }

  // ---- Elements
  // Null when the element is not in the resource (for the count-in and the break: the
  // built-in one stands in) or no style is loaded.
  const SStyleElement* AvailableStyElemPtr(EStyElemType eType) const;
  bool IsAvailable(int nStyElem) const;
  // Numerator in the low byte, denominator exponent in the high byte.
  WORD GetDefaultTimeSign() const;
  bool IsDefaultStyElem(const SStyleElement* pktElem) const;
  // Ticks of what eType would play for the chord; TTICK_MAX when it is not available.
  TTICK GetChoVarDuration(EStyElemType eType, CChord oChord);
  EStyElemType GetCurrStyElemType() const;
  const SStyleElement* GetCurrStyElem() const { return m_pktCurrStyElem; }

  BOOL ActivateStyElem(EStyElemType eType, const BYTE* pkbyCtrlList, BOOL bPlaying);
  void SendTracksPreset();
  void RecordControllers(const CLinkedEvent* pkoList);
  static void SetCtrlLists(const BYTE* pkbyRead, const BYTE* pkbyElem, const BYTE* pkbyChoVar,
                           const BYTE* pkbyChord, const BYTE* pkbyStop);
  static const BYTE* GetCtrlList(ECtrlList eList) { return sm_apkbyCtrlLists[eList]; }
  // The value last recorded for a controller of a style track; kbyNotRecorded for none.
  static BYTE GetSnapshotValue(int nTrack, BYTE byCtrl);
  static void ResetSnapshot();
  void SetStyBaseOwner(IStyBaseOwner* poOwner);
  IStyBaseOwner* GetStyBaseOwner() const { return m_poOwner; }
  void SetCountInListener(IMetroListener* poListener) { m_oCountIn.SetListener(poListener); }

  // ---- Editing (only for a style read from a stream open for writing)
  BYTE EditGet_KeyRangeLow(EStyElemType eType, int nTrack) const;
  BYTE EditGet_KeyRangeHigh(EStyElemType eType, int nTrack) const;
  BYTE EditGet_Expression(EStyElemType eType, int nTrack) const;
  BYTE EditGet_SoundBankHigh(EStyElemType eType, int nTrack) const;
  BYTE EditGet_SoundBankLow(EStyElemType eType, int nTrack) const;
  BYTE EditGet_Program(EStyElemType eType, int nTrack) const;
  BOOL EditSet_KeyRangeLow(BYTE byValue, EStyElemType eType, int nTrack);
  BOOL EditSet_KeyRangeHigh(BYTE byValue, EStyElemType eType, int nTrack);
  BOOL EditSet_Expression(BYTE byValue, EStyElemType eType, int nTrack);
  BOOL EditSet_SoundBankHigh(BYTE byValue, EStyElemType eType, int nTrack);
  BOOL EditSet_SoundBankLow(BYTE byValue, EStyElemType eType, int nTrack);
  BOOL EditSet_Program(BYTE byValue, EStyElemType eType, int nTrack);

  // ---- State
  const SStyleResData* GetResData() const { return m_pktResData; }
  bool IsLoaded() const { return m_pktResData != nullptr; }
  CChord GetChord() const { return m_oChord; }
  CChord GetPrevChord() const { return m_oPrevChord; }
  int8_t GetChordTransposition() const { return m_chChordTransposition; }
  const SStyleContext& GetContext() const { return m_tContext; }
  WORD GetChoVarHandle() const { return m_hCurrChoVar; }
  CSeqBase* GetActiveChild() const { return m_poActiveChild; }
  bool IsChildChoVar() const;
  CVariator* GetChoVar() const { return m_poChoVar; }
  CSeqCountIn& GetCountIn() { return m_oCountIn; }
  const SStyleElement& GetBuiltInCountIn() const { return m_tCountInElem; }
  const SStyleElement& GetBuiltInBreak() const { return m_tBreakElem; }
  // Registered and its slot running.
  bool IsRunning() const;
  ITrackOwner* GetTrackOwner() const { return m_poTrackOwner; }
  CArrTrackBase* GetTrack(int nTrack) const;
  void FlushRouter() const;

  // Measure of a meter in ticks: num x (1536 >> exponent).
  static TTICK MeasureOf(BYTE byNum, BYTE byDenomExp);

 protected:
  // Sends note-offs and sound-offs for what every track holds.
  void SilenceTracks();
  // Every track whose glue is on sends its held notes on again.
  void ResendGluedNotes();
  // Seeks a child and, when it runs, moves its slot to the new wake-up.
  static void SeekChild(CSeqBase& roChild, TTICK tTick);
  bool IsEditable() const { return m_bEditable; }

 private:
  struct SSavedSound {
    STrackPreset m_tSound;
    bool m_bSaved;
  };

  SStyleElement* EditElem(EStyElemType eType, int nTrack, BYTE byValue);
  void ApplyKeyRanges();
  BOOL EditSetPreset(BYTE byValue, EStyElemType eType, int nTrack, int nField);
  BYTE EditGetByte(EStyElemType eType, int nTrack, int nField) const;
  // Stored element types and meters the style can work with; FALSE with a diagnostic.
  static BOOL CheckElems(const SStyleResData& rkData);
  void InitBuiltInElems();
  void ApplyHeaderToTracks();
  WORD ChoVarHandleFor(const SStyleElement& rkElem, CChord oChord) const;
  void ReadChoVar(WORD hChoVar);
  // Loads a chord variation for the chord and answers the list to finish with.
  const BYTE* ChoVarSetChord();
  TTICK NewPosition(const SStyleElement& rkNew, bool bOldWasVar, TTICK tPos, TTICK tOldLength, TTICK tNewLength) const;
  void ForEachTrackSendCtrls(const BYTE* pkbyList);
  void ForEachTrackSendNonDefault(const BYTE* pkbyList);

  static const BYTE* sm_apkbyCtrlLists[numof_lists];
  static BYTE sm_aabySnapshot[knTracks][knCtrls];

  CChord m_oChord;
  int8_t m_chChordTransposition = 0;
  SStyleContext m_tContext;
  CChord m_oPrevChord;
  int8_t m_achTrackMemory[knTracks] = {};
  bool m_bEditable = false;
  const SStyleResData* m_pktResData = nullptr;
  const SStyleElement* m_pktCurrStyElem = nullptr;
  SStyleElement m_tCountInElem;
  SStyleElement m_tBreakElem;
  CSeqBase* m_poActiveChild = nullptr;
  IStyBaseOwner* m_poOwner = nullptr;
  ITrackOwner* m_poTrackOwner = nullptr;
  CSeqCountIn m_oCountIn;
  CVariator* m_poChoVar = nullptr;
  WORD m_hCurrChoVar = StyleRes::kwNoHandle;
  CSerializedObjPool m_oChoVarPool;
  CSerializedObjPool m_oDecoderPool;
  DWORD m_dwCountInTrack = 0;
  STrackPreset m_tCountInSound = {100, 0, 0, 0};
  SSavedSound m_tSavedSound = {{0, 0, 0, 0}, false};
};
