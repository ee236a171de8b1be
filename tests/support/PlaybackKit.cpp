/*
 * Boots the kernel with a factory that leaves its module in g_poModule, and turns the MIDI bytes
 * of each router flush into stamped messages in the handler's m_vOut. A CStyleOwner sits on that
 * module: Select or ReadChoVar fills its player, the player asks back through GetVarParams for
 * chord and parameters, and OnSequenceEnded sends it round again from tick 0. StartKernel has to
 * come before an owner is built, because the owner's constructor already reaches for the module's
 * handler. RunUntil then moves host time on, which is what makes the wheel and the flushes happen.
 */
#include "PlaybackKit.h"

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"

namespace playback {

namespace {
CArrangerStandIn* g_poModule = nullptr;
DWORD g_dwNow = 0;

class CStandInFactory : public CModuleFactory {
 public:
  CStandInFactory() : CModuleFactory("ArrangerClass") {}
  CModule* Create(const char*, const void*, int32_t) override { return g_poModule = new CArrangerStandIn(); }
};

void RegisterStandIn() { CSystemApi::Get().RegisterModuleFactory(new CStandInFactory()); }

// Counts the status byte too. The channel nibble is masked off first, so 0xC5 becomes 0xC0 and
// gives 2 (program change has one data byte, like channel pressure), while 0x93 becomes 0x90 and
// gives 3.
int MessageLength(BYTE byStatus) {
  const BYTE byKind = byStatus & 0xF0;
  return byKind == 0xC0 || byKind == 0xD0 ? 2 : 3;
}
}  // namespace

void PrintTo(const SMidi& rkMsg, std::ostream* poOut) {
  *poOut << rkMsg.m_tTick << ":" << std::hex << int(rkMsg.m_byStatus) << std::dec << "," << int(rkMsg.m_byData1) << ","
         << int(rkMsg.m_byData2);
}

void CRecordingHandler::FlushRouter() {
  CSeqHandler::FlushRouter();
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  // Read once before the loop, so all messages of one flush carry the same tick.
  const TTICK tTick = WheelTick();
  while (roPort.GetMidiOutCount() > 0) {
    SMidi tMsg{tTick, BYTE(roPort.GetMidiOutByte()), 0, 0};
    if (MessageLength(tMsg.m_byStatus) >= 2) tMsg.m_byData1 = BYTE(roPort.GetMidiOutByte());
    if (MessageLength(tMsg.m_byStatus) == 3) tMsg.m_byData2 = BYTE(roPort.GetMidiOutByte());
    // Only the storing depends on m_bRecord. The bytes are taken from the port either way, so
    // messages from an unrecorded stretch don't turn up once recording is switched on again.
    if (m_bRecord) m_vOut.push_back(tMsg);
  }
}

void CArrangerStandIn::Init() {
  // The router comes first because the handler's constructor takes it.
  m_poRouter = new CArrangerRouter(this);
  AddTask(m_poRouter);
  m_poHandler = new CRecordingHandler(this, 1, m_poRouter);
  AddTask(m_poHandler);
  m_poHandler->Mount("CommonWheel");
}

CArrangerStandIn& StartKernel() {
  // Host time starts again at 0 with each kernel, so the first step is at 2 and runs in one
  // process get the same step times.
  g_dwNow = 0;
  CKernelHostPort::Instance().StartConfigured(SEngineStartParams{nullptr, 0, 0}, SKernelConfig::BuiltIn(),
                                              &RegisterStandIn);
  CRTRouterApiInstance::Instance().CreateOutputTracks();
  return *g_poModule;
}

void StopKernel() { CKernelHostPort::Instance().Stop(); }

TTICK WheelTick() {
  CSeqApi& roApi = CSeqApiInstance::Instance();
  return roApi.GetWheelTick(roApi.FindWheel("CommonWheel"));
}

DWORD NextHostTime() { return g_dwNow += 2; }

// The difference is read as a signed number: wheel 95 against target 96 gives -1 and steps on, 96
// gives 0 and still steps on, 97 gives 1 and ends. The loop has no other exit, so the wheel must
// be running.
void RunUntil(TTICK tWheelTick) {
  while (static_cast<int32_t>(WheelTick() - tWheelTick) <= 0) CKernelHostPort::Instance().Tick(NextHostTime());
}

// ---- the owner

CStyleOwner::CStyleOwner(CArrangerStandIn& roModule) : m_roModule(roModule) {
  // Until Load succeeds in finding a header, m_pktHeader and m_pktElement point into this neutral
  // one, so its elements are marked undefined instead of keeping the type value 0.
  for (SStyleElement& rtElem : m_tNeutralHeader.atStyElems) rtElem.m_byType = elemUndefined;
  m_oPlayer.SetVarOwner(this);
  m_oPlayer.SetTransportListener(this);
  m_oPlayer.SetWheelProvider(&Handler());
  m_oPlayer.SetTrackOwner(&Handler());
}

CStyleOwner::~CStyleOwner() {
  // Done in the destructor body, where this class's overrides are still in force and its members
  // alive, in case the player calls back while it stops.
  if (m_oPlayer.IsPlaying()) m_oPlayer.Pause(0);
  m_oPlayer.DetachAll();
}

// Reads in the order of the resource: class id, header at the next even position, decoder pool,
// chord-variation pool. The header is used where it lies, so the bytes must stay valid as long as
// the owner uses them. A wrong class id or an unreadable pool gives false.
bool CStyleOwner::Load(const BYTE* pbyRes, DWORD dwSize) {
  m_oResStream.OpenRead(pbyRes, dwSize);
  uint16_t wClassId = 0;
  m_oResStream.GetUInt16(wClassId);
  if (wClassId != StyleRes::kwStyleClassId) return false;
  m_oResStream.SeekEven();
  m_pktHeader = reinterpret_cast<const SStyleResData*>(m_oResStream.GetPosition());
  m_oResStream.Skip(sizeof(SStyleResData));
  if (CDMSerial::ReadObject(&m_oDecoderPool, m_oResStream) == nullptr ||
      CDMSerial::ReadObject(&m_oChoVarPool, m_oResStream) == nullptr)
    return false;
  for (unsigned u = 0; u < CArrangerRouter::kuNumStyleTracks; ++u)
    Router().GetArrTrack(u)->SetGlueMode(m_pktHeader->adwGlueNotesMode[u]);
  return true;
}

void CStyleOwner::Attach(CSerializedObjPool* poDecoders) {
  m_poDecoders = poDecoders;
  m_oPlayer.SetVarOwner(this);
}

// The player is passed in as the object to fill, so success means getting that same pointer back,
// not just a non-null one.
bool CStyleOwner::ReadChoVar(CMStream& roStream) {
  return CDMSerial::ReadObject(&m_oPlayer, roStream) == &m_oPlayer;
}

// Goes from chord type to table entry to pool handle: with type 5 and abyChordTable[5] equal to 2,
// ahChoVar[2] is read into the player. A null chord counts as type 0. Element and chord are set
// before the read and stay set when it returns false.
bool CStyleOwner::Select(EStyElemType eElem, CChord oChord) {
  m_pktElement = &m_pktHeader->atStyElems[eElem];
  m_oChord = oChord;
  const int nType = oChord.IsNull() ? 0 : oChord.GetType();
  const WORD hChoVar = m_pktElement->ahChoVar[m_pktElement->abyChordTable[nType]];
  if (!m_oChoVarPool.SeekToObject(hChoVar)) return false;
  return ReadChoVar(m_oChoVarPool.GetDataView());
}

template <class F>
void CStyleOwner::ForEachTrack(F fnDo) {
  for (unsigned u = 0; u < CArrangerRouter::kuNumStyleTracks; ++u) fnDo(*Router().GetArrTrack(u));
}

void CStyleOwner::ChangeChordUnflushed(CChord oChord) {
  m_oPrevChord = m_oChord;
  m_oChord = oChord;
  // Asked once, so that the tracks prepared for glue are also the ones that get it applied,
  // whatever the re-chording does to the player in between.
  const bool bPlaying = IsPlaying();
  if (bPlaying) {
    ForEachTrack([](CArrTrackBase& roTrack) { roTrack.PrepareGlue(); });
  } else {
    ForEachTrack([](CArrTrackBase& roTrack) { roTrack.ClearNotes(); });
  }
  m_oPlayer.RechordPatterns(oChord, 64, 0);
  if (bPlaying) ForEachTrack([](CArrTrackBase& roTrack) { roTrack.ApplyGlueNotes(); });
  // The previous chord is handed out by GetVarParams only during the change; afterwards the player
  // sees an empty one again.
  m_oPrevChord = CChord();
}

void CStyleOwner::SeekTo(TTICK tTick) {
  ForEachTrack([](CArrTrackBase& roTrack) { roTrack.ClearNotes(); });
  // A seek that ends in SEQ_TERMINATE has found nothing to play on from, so the slot stays where
  // it is.
  if (m_oPlayer.Seek(tTick, seekModeNormal) != SEQ_TERMINATE) m_oPlayer.MoveRunningSlot();
}

// Loops the variation: held notes get their note-offs, the player goes back to 0, and the tick
// value from that seek is returned to it.
TTICK CStyleOwner::OnSequenceEnded(CSeqBase*) {
  ForEachTrack([](CArrTrackBase& roTrack) {
    CLinkedEvent oHead;
    CLinkedEvent* poTail = &oHead;
    if (roTrack.GetAppendedNotes(EVSC_NOTEOFF, poTail) != 0) roTrack.SendListIfNotMuted(oHead.Next(), poTail);
    // oHead is only a local anchor and the real list begins at its Next(). The link is cut so that
    // the anchor no longer refers to events that were sent on.
    oHead.SetNext(nullptr);
    roTrack.ClearNotes();
  });
  const TTICK tDelta = m_oPlayer.Seek(0, seekModeNormal);
  // Moves the start to the slot's present tick, so position 0 of the new round falls at the moment
  // of the loop.
  if (m_oPlayer.IsRegistered()) m_oPlayer.SetStartTick(CSeqApiInstance::Instance().GetCurrentTick(m_oPlayer.GetSlot()));
  return tDelta;
}

// Starts from default parameters, which keep the meter when the element is not present. Most of
// the rest are pointers into this owner and the header, not copies, so a test that changes
// m_achWindow changes what those parameters show.
void CStyleOwner::GetVarParams(CVariator*, SVarParams& rtParams) {
  const SStyleElement& rkElem = *m_pktElement;
  rtParams = SVarParams();
  rtParams.m_oPrevChord = m_oPrevChord;
  rtParams.m_oChord = m_oChord;
  rtParams.m_pkcTrackMemory = m_achTrackMemory;
  if (rkElem.IsPresent()) {
    rtParams.m_byNumerator = rkElem.m_byNumerator;
    rtParams.m_byDenomExp = rkElem.m_byDenomExponent;
  }
  for (int n = 0; n < 3; ++n) rtParams.m_abyDrumRemap[n] = m_abyDrumRemap[n];
  rtParams.m_pkdwNTT = reinterpret_cast<const DWORD*>(rkElem.aeNTT);
  rtParams.m_pkdwNTTMode = rkElem.adwNTTMode;
  rtParams.m_pkbyKeyRangeEnable = m_abyKeyRangeEnable;
  rtParams.m_pktKeyRange = rkElem.atKeyRange;
  rtParams.m_pkcTranspWindow = m_achWindow;
  rtParams.m_pkbyTensionEnable = m_pktHeader->abyTensionEnable;
  rtParams.m_pkbyDrumRemapEnable = m_pktHeader->abyDrumRemapEnable;
  rtParams.m_pkcVelocityOffset = rkElem.acVelocityOffset;
  rtParams.m_pkbyTimingSpread = rkElem.abyTimingSpread;
  rtParams.m_pkcCapo = rkElem.abyCapo;
  rtParams.m_pkdwStringRangeFirst = rkElem.adwStringRangeFirst;
  rtParams.m_pkdwStringRangeSecond = rkElem.adwStringRangeSecond;
}

}  // namespace playback
