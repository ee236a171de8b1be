#pragma once
// Chord-following playback in a running kernel, for tests and benchmarks: the kernel
// started with the built-in configuration, whose "Arranger" module is a stand-in holding
// the arranger router and a sequence handler on CommonWheel, linked to the real MIDI out
// module; and a style owner that supplies the chord and the style parameters to one
// chord-variation player, as the style does. Every flush of the router is recorded as
// MIDI messages stamped with the wheel tick.
//
// Includes are relative, so that benchmarks can compile this kit as well.
#include <ostream>
#include <vector>

#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/SeqBase/SeqHandler.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "Varix/Libs/ArrLib/StyleResData.h"
#include "Varix/Libs/ArrLib/Variator.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"

namespace playback {

// One MIDI message out of the engine, at the wheel tick of the flush that sent it.
struct SMidi {
  TTICK m_tTick;
  BYTE m_byStatus;
  BYTE m_byData1;
  BYTE m_byData2;
  bool operator==(const SMidi& o) const {
    return m_tTick == o.m_tTick && m_byStatus == o.m_byStatus && m_byData1 == o.m_byData1 && m_byData2 == o.m_byData2;
  }
};

// For test failures: "tick status data1 data2".
void PrintTo(const SMidi& rkMsg, std::ostream* poOut);

class CRecordingHandler : public CSeqHandler {
 public:
  using CSeqHandler::CSeqHandler;
  void FlushRouter() override;
  std::vector<SMidi> m_vOut;
  bool m_bRecord = true;
};

class CArrangerStandIn : public CModule {
 public:
  CArrangerStandIn() : CModule("Arranger") {}
  void Init() override;
  void Prepare() override {}
  void Start() override {}
  CArrangerRouter* m_poRouter = nullptr;
  CRecordingHandler* m_poHandler = nullptr;
};

// The built-in configuration with the stand-in as its "ArrangerClass" module.
CArrangerStandIn& StartKernel();
void StopKernel();
// Runs the kernel in 2 ms steps of host time until the wheel has passed the tick.
void RunUntil(TTICK tWheelTick);
TTICK WheelTick();
// The host time of the next 2 ms step (RunUntil takes its steps from it).
DWORD NextHostTime();

class CStyleOwner : public IVarOwnerBase, public ITransportListener {
 public:
  explicit CStyleOwner(CArrangerStandIn& roModule);
  virtual ~CStyleOwner();

  // The style resource in place: header and the two pools. The glue modes come from it.
  bool Load(const BYTE* pbyRes, DWORD dwSize);
  // Pools built elsewhere (benchmarks) over a neutral header.
  void Attach(CSerializedObjPool* poDecoders);
  // Makes the element current and reads the chord variation its table gives the chord.
  bool Select(EStyElemType eElem, CChord oChord);
  bool ReadChoVar(CMStream& roStream);
  // A chord change while the chord variation stays, as the style makes it: glue prepared on
  // every track when playing, patterns re-chorded in place, glue applied; the events wait
  // on the tracks until FlushChordChange (ChangeChord does both).
  void ChangeChordUnflushed(CChord oChord);
  void FlushChordChange() { Handler().FlushRouter(); }
  void ChangeChord(CChord oChord) {
    ChangeChordUnflushed(oChord);
    FlushChordChange();
  }
  // Tracers cleared, the player sought (its slot moved when running).
  void SeekTo(TTICK tTick);

  CVariator& Player() { return m_oPlayer; }
  CArrangerRouter& Router() { return *m_roModule.m_poRouter; }
  CRecordingHandler& Handler() { return *m_roModule.m_poHandler; }

  // IVarOwnerBase
  void GetVarParams(CVariator* poPlayer, SVarParams& rtParams) override;
  CSerializedObjPool* GetDecoderPool() override { return m_poDecoders; }
  void OnVarLevel(BYTE byLevel) override { m_vLevels.push_back(byLevel); }
  void CancelGlue(BYTE byTrack) override { Router().GetArrTrack(byTrack)->CancelGlue(); }
  void SetTrackMemory(BYTE byTrack, int8_t chValue) override { m_achTrackMemory[byTrack] = chValue; }
  // ITransportListener: the chord variation loops while it stays current.
  void OnStarted(CSeqBase*) override {}
  void OnPaused(CSeqBase*) override {}
  void OnRepositioned(CSeqBase*) override { ++m_nRepositioned; }
  void OnSought(CSeqBase*, TTICK) override {}
  TTICK OnSequenceEnded(CSeqBase* poSeq) override;

  BYTE m_abyKeyRangeEnable[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int8_t m_achWindow[8] = {6, 6, 6, 6, 6, 6, 6, 6};
  BYTE m_abyDrumRemap[3] = {0, 0, 0};
  int8_t m_achTrackMemory[8] = {};
  std::vector<BYTE> m_vLevels;
  int m_nRepositioned = 0;

 private:
  bool IsPlaying() const { return m_oPlayer.IsRegistered() && m_oPlayer.GetSlotState() == slotRunning; }
  template <class F>
  void ForEachTrack(F fnDo);

  CArrangerStandIn& m_roModule;
  CVariator m_oPlayer;
  CBufStream m_oResStream;
  SStyleResData m_tNeutralHeader{};
  const SStyleResData* m_pktHeader = &m_tNeutralHeader;
  const SStyleElement* m_pktElement = &m_tNeutralHeader.atStyElems[0];
  CSerializedObjPool m_oDecoderPool;
  CSerializedObjPool m_oChoVarPool;
  CSerializedObjPool* m_poDecoders = &m_oDecoderPool;
  CChord m_oChord;
  CChord m_oPrevChord;
};

}  // namespace playback
