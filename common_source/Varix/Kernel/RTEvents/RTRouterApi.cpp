/*
 * Gives modules access to the routers through handles, which are pointers to the CRTRouter objects
 * listed in m_ppoRouters. Calls given an invalid handle trace it and return a neutral value,
 * except for a few that assert; otherwise they pass the work to the router and, where events may
 * be queued, flush it. Registration gives a router its number and a block of absolute track
 * numbers, which the wiring calls use to address the receiver's remap table. Transposition is
 * guarded by a state object that starts undecided and settles on distributed or centralized.
 * Output tracks must be created before calls that name one, and routers connected before their
 * tracks are linked.
 */
#include "Varix/Kernel/RTEvents/RTRouterApi.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/BitArray.h"
#include "Varix/Kernel/RTEvents/LocTranspEvaluator.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/RTEvents/TransposeEvaluator.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

// ---- Transpose architecture states

class CRTRouterApiInstance::CUndefinedTranspArch final : public CTranspArchControlState {
 public:
  // The first of these two calls settles the architecture, and neither settled state leads back
  // here.
  bool OnDistributedTranspMethod(CRTRouterApiInstance& roApi) const override;
  bool OnRegisterCentralizedTransp(CRTRouterApiInstance& roApi) const override;
  bool OnCentralizedTranspMethod(CRTRouterApiInstance&) const override {
    VARIX_ASSERT(false);
    return false;
  }
  // Rows may set transposes, so the architecture must be decided first.
  bool OnConfigTracks(CRTRouterApiInstance&, CRTRouter*, CRTRouter*, const STrackConfig*, unsigned) const override {
    VARIX_ASSERT(false);
    return false;
  }
};

// Tracks of any router may carry transposes; a central transposer can no longer register.
class CRTRouterApiInstance::CDistributedTransp final : public CTranspArchControlState {
 public:
  bool OnDistributedTranspMethod(CRTRouterApiInstance&) const override { return true; }
  bool OnRegisterCentralizedTransp(CRTRouterApiInstance&) const override {
    VARIX_ASSERT(false);
    return false;
  }
  bool OnCentralizedTranspMethod(CRTRouterApiInstance&) const override {
    VARIX_ASSERT(false);
    return false;
  }
  bool OnConfigTracks(CRTRouterApiInstance&, CRTRouter*, CRTRouter*, const STrackConfig*, unsigned) const override {
    return true;
  }
};

// One central router transposes; the distributed methods are refused, and so is a second
// registration.
class CRTRouterApiInstance::CCentralizedTransp final : public CTranspArchControlState {
 public:
  bool OnDistributedTranspMethod(CRTRouterApiInstance&) const override {
    VARIX_ASSERT(false);
    return false;
  }
  bool OnRegisterCentralizedTransp(CRTRouterApiInstance&) const override {
    VARIX_ASSERT(false);
    return false;
  }
  bool OnCentralizedTranspMethod(CRTRouterApiInstance&) const override { return true; }
  // Only the central router transposes; other routers' rows keep their tracks' transposes.
  bool OnConfigTracks(CRTRouterApiInstance&, CRTRouter* poCentral, CRTRouter* poRouter,
                      const STrackConfig* pkaoRows, unsigned uCount) const override {
    if (poRouter == poCentral) return true;
    for (unsigned u = 0; u < uCount; ++u) {
      // Masking drops the top bit, so 0 and -128 both pass as no transpose, whereas a row with 5
      // is reported.
      if ((static_cast<BYTE>(pkaoRows[u].m_chTranspose) & 0x7F) == 0) continue;
      CSystemApi::Print("CRTRouterApi::ConfigTracks - Attempting to set track transpose to %s's router (track %d).\n",
                        poRouter->GetOwnerModuleName(), int{pkaoRows[u].m_byTrack});
    }
    // Makes ApplyConfigRows() take the transpose out of the rows; their other settings still
    // apply.
    return false;
  }
};

namespace {
const CRTRouterApiInstance::CUndefinedTranspArch s_oUndefinedArch;
const CRTRouterApiInstance::CDistributedTransp s_oDistributedArch;
const CRTRouterApiInstance::CCentralizedTransp s_oCentralizedArch;

CRTRouterApiInstance s_oRTRouterApi;

constexpr const char kszInvalidHandle[] = "Invalid router handle";
}  // namespace

const SRTRouterApiRecord g_poRTRouterApi = {&s_oRTRouterApi, "RTRouterApi"};

void MMainRTRouter() { CSystemApi::Get().RegisterApi(g_poRTRouterApi.m_pszName, g_poRTRouterApi.m_poApi); }

// Settling is a side effect of the first distributed call, which is itself already allowed.
bool CRTRouterApiInstance::CUndefinedTranspArch::OnDistributedTranspMethod(CRTRouterApiInstance& roApi) const {
  roApi.SetArchState(&s_oDistributedArch);
  return true;
}

bool CRTRouterApiInstance::CUndefinedTranspArch::OnRegisterCentralizedTransp(CRTRouterApiInstance& roApi) const {
  roApi.SetArchState(&s_oCentralizedArch);
  return true;
}

// ---- Life

CRTRouterApiInstance& CRTRouterApiInstance::Instance() { return s_oRTRouterApi; }

CRTRouterApiInstance::CRTRouterApiInstance() : m_pkoArchState(&s_oUndefinedArch) {}

// Kernel shutdown may already have run; a second run finds null pointers and zero counts and
// changes nothing.
CRTRouterApiInstance::~CRTRouterApiInstance() { OnKernelDestroyed(0); }

int CRTRouterApiInstance::OnKernelCreate(int) {
  // A router that registered before this call has already caused the table to be allocated, and
  // its entry must be kept.
  if (!m_ppoRouters) {
    m_ppoRouters = new CRTRouter*[kuInitialRouters];
    m_uCapacity = kuInitialRouters;
  }
  return 0;
}

int CRTRouterApiInstance::OnKernelDestroyed(int) {
  // Only the table of pointers is freed, not the routers it points to.
  delete[] m_ppoRouters;
  m_ppoRouters = nullptr;
  m_uCapacity = m_uNumRouters = 0;
  m_uLowerFreeTrackNumber = m_uNextRouterIdx = 0;  // a later kernel numbers its routers afresh
  // Monitor pointers given out or attached to tracks are invalid from here on.
  delete[] m_paoMonitors;
  m_paoMonitors = nullptr;
  m_uNumOfMonitors = 0;
  return 0;
}

// ---- Conventions

void CRTRouterApiInstance::AssertNotReentered() {
  // Made first by the calls that flush routers, among others: CanReenter() has to answer FALSE for
  // the level that the router tasks run at.
  VARIX_ASSERT(CSystemApi::Get().CanReenter(CRTRouter::kiRouterLevel) == FALSE);
}

bool CRTRouterApiInstance::IsValid(HRouterHandle hRouter, const char* pszLabel) {
  // Compares with ROUTER_INVALID_HANDLE and nothing else, so a handle must not be kept after its
  // router is destroyed.
  if (hRouter != ROUTER_INVALID_HANDLE) return true;
  CSystemApi::Get().TraceF("CRTRouterApi::%s - %s", pszLabel, kszInvalidHandle);
  return false;
}

// The range is symmetric and fits int8_t, so the callers' casts lose nothing; -128 is refused
// although the type could hold it.
bool CRTRouterApiInstance::IsTransposeInRange(int iSemitones, const char* pszLabel) {
  if (iSemitones >= -127 && iSemitones <= 127) return true;
  CSystemApi::Print("CRTRouterApi::%s - Transpose %d out of range, ignored\n", pszLabel, iSemitones);
  return false;
}

// ---- Registration

void CRTRouterApiInstance::RegisterRouter(CRTRouter& roRouter) {
  AssertNotReentered();
  // A router gets a block of consecutive absolute tracks, one per output track: routers with 16
  // and 32 outputs get 0 to 15 and 16 to 47, and the next block starts at 48.
  roRouter.m_uFirstAbsTrack = m_uLowerFreeTrackNumber;
  m_uLowerFreeTrackNumber += roRouter.m_kuNumTracksOut;
  // The remap tables have one entry per absolute track, which sets this limit.
  VARIX_ASSERT(m_uLowerFreeTrackNumber <= CRTRouter::AbsMaxTracksNumber);
  roRouter.m_uRouterIdx = m_uNextRouterIdx++;
  // The index selects a row and a bit in the inhibit table, so that table's size bounds it.
  VARIX_ASSERT(roRouter.m_uRouterIdx < CRTRouter::kMaxNumOfRouterIdx);
  // Also true for a table that does not exist yet, with both counts at 0, so a router can register
  // before OnKernelCreate() has run.
  if (m_uNumRouters == m_uCapacity) {
    const unsigned uCapacity = m_ppoRouters ? m_uCapacity + kuGrowRouters : kuInitialRouters;
    CRTRouter** ppoNew = new CRTRouter*[uCapacity];
    for (unsigned u = 0; u < m_uNumRouters; ++u) ppoNew[u] = m_ppoRouters[u];
    delete[] m_ppoRouters;
    m_ppoRouters = ppoNew;
    m_uCapacity = uCapacity;
  }
  m_ppoRouters[m_uNumRouters++] = &roRouter;
}

void CRTRouterApiInstance::UnregisterRouter(CRTRouter& roRouter) {
  AssertNotReentered();
  for (unsigned u = 0; u < m_uNumRouters; ++u) {
    if (m_ppoRouters[u] != &roRouter) continue;
    // The last entry fills the gap, so after a removal the table is no longer in registration
    // order.
    m_ppoRouters[u] = m_ppoRouters[--m_uNumRouters];
    break;
  }
  // The block and the index are not given out again before the kernel is destroyed, so remap
  // entries made for this router cannot be taken for another's.
  roRouter.m_uFirstAbsTrack = CRTRouter::kuUnregistered;
  roRouter.m_uRouterIdx = CRTRouter::kuUnregistered;
}

// ---- Look-ups

HRouterHandle CRTRouterApiInstance::FindRouter(const char* pszModuleName) {
  if (!pszModuleName) return ROUTER_INVALID_HANDLE;
  // The first match in table order wins if two routers share a module name.
  for (unsigned u = 0; u < m_uNumRouters; ++u)
    if (std::strcmp(m_ppoRouters[u]->GetOwnerModuleName(), pszModuleName) == 0) return m_ppoRouters[u];
  return ROUTER_INVALID_HANDLE;
}

unsigned CRTRouterApiInstance::GetRouterIndex(HRouterHandle hRouterHandle) {
  // There is no neutral index to return, so an invalid handle asserts here.
  VARIX_ASSERT(hRouterHandle != ROUTER_INVALID_HANDLE);
  return hRouterHandle->m_uRouterIdx;
}

// Zero for an invalid handle makes a caller's loop over the tracks run empty.
unsigned CRTRouterApiInstance::GetNumOfOutputTracks(HRouterHandle hRouter) {
  return IsValid(hRouter, "GetNumOfOutputTracks") ? hRouter->m_kuNumTracksOut : 0;
}
unsigned CRTRouterApiInstance::GetNumOfInputTracks(HRouterHandle hRouter) {
  return IsValid(hRouter, "GetNumOfInputTracks") ? hRouter->m_kuNumTracksIn : 0;
}
// An index of -1 means that the router has no SysEx output.
BOOL CRTRouterApiInstance::HasSysExOutput(HRouterHandle hRouter) {
  return IsValid(hRouter, "GetNumOfInputTracks") && hRouter->m_iSysExOutput != -1 ? TRUE : FALSE;
}
BOOL CRTRouterApiInstance::HasSysExInput(HRouterHandle hRouter) {
  return IsValid(hRouter, "GetNumOfInputTracks") && hRouter->m_iSysExInput != -1 ? TRUE : FALSE;
}
int CRTRouterApiInstance::GetSysExOutput(HRouterHandle hRouter) {
  // Zero is also the index of an existing output, so ask HasSysExOutput() first to tell it from an
  // invalid handle.
  return IsValid(hRouter, "GetNumOfInputTracks") ? hRouter->m_iSysExOutput : 0;
}
int CRTRouterApiInstance::GetSysExInput(HRouterHandle hRouter) {
  return IsValid(hRouter, "GetNumOfInputTracks") ? hRouter->m_iSysExInput : 0;
}
const char* CRTRouterApiInstance::GetOwnerModuleName(HRouterHandle hRouter) {
  return IsValid(hRouter, "GetOwnerModuleName") ? hRouter->GetOwnerModuleName() : nullptr;
}

// ---- Wiring

void CRTRouterApiInstance::CreateOutputTracks() {
  AssertNotReentered();
  // Tracks that already exist are left alone, so the call may be repeated after more routers have
  // registered.
  for (unsigned u = 0; u < m_uNumRouters; ++u) m_ppoRouters[u]->CreateOutputTracks();
}

void CRTRouterApiInstance::SetTracksPriority(HRouterHandle hRouter, const BYTE* pkabyPriorities) {
  AssertNotReentered();
  if (IsValid(hRouter, "SetTracksPriority")) hRouter->SetTracksPriority(pkabyPriorities);
}

void CRTRouterApiInstance::Connect(HRouterHandle hSender, HRouterHandle hReceiver, EEnableOutput eEnable) {
  AssertNotReentered();
  // Connect() must precede Link() for the same pair, which asserts the connection; eEnable chooses
  // only whether the output starts enabled.
  if (!IsValid(hSender, "Connect") || !IsValid(hReceiver, "Connect")) return;
  hSender->Connect(hReceiver, eEnable == eOutputEnabled ? TRUE : FALSE);
}

void CRTRouterApiInstance::Disconnect(HRouterHandle hSender, HRouterHandle hReceiver) {
  AssertNotReentered();
  if (!IsValid(hSender, "Disconnect") || !IsValid(hReceiver, "Disconnect")) return;
  hSender->Disconnect(hReceiver);
  // Clears the sender's whole block, for example entries 16 to 47 for 32 tracks starting at 16. It
  // follows the disconnect, because an event still sent to the receiver needs its entry in
  // RemapChMsg().
  hReceiver->ClearRemap(hSender->m_uFirstAbsTrack, hSender->m_kuNumTracksOut);
}

void CRTRouterApiInstance::Link(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack,
                                BYTE byReceiverTrack) {
  AssertNotReentered();
  if (!IsValid(hSender, "Link") || !IsValid(hReceiver, "Link")) return;
  // Everything is checked before the remap table is written.
  VARIX_ASSERT(bySenderTrack < hSender->m_kuNumTracksOut);
  VARIX_ASSERT(hSender->IsConnected(hReceiver));
  // The entry is written before the link exists, so the first event over it can already be
  // translated. TouchRemap() also checks byReceiverTrack against the receiver's input tracks.
  hReceiver->TouchRemap(hSender->m_uFirstAbsTrack + bySenderTrack, byReceiverTrack);
  hSender->Link(bySenderTrack, hReceiver);
}

void CRTRouterApiInstance::Unlink(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack) {
  AssertNotReentered();
  if (!IsValid(hSender, "Unlink") || !IsValid(hReceiver, "Unlink")) return;
  VARIX_ASSERT(bySenderTrack < hSender->m_kuNumTracksOut);
  const unsigned uAbsoluteTrack = hSender->m_uFirstAbsTrack + bySenderTrack;
  // A track that is not linked has no remap entry: checked before anything is sent.
  VARIX_ASSERT(uAbsoluteTrack < CRTRouter::AbsMaxTracksNumber);
  VARIX_ASSERT(hReceiver->m_abyRemap[uAbsoluteTrack] != 0xff);
  // Unlinking comes before the entry is cleared, for the same reason as in Disconnect().
  hSender->Unlink(bySenderTrack, hReceiver);
  hReceiver->ClearRemapEntry(uAbsoluteTrack);
}

BYTE CRTRouterApiInstance::GetRcvTrackNumber(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack) {
  if (!IsValid(hSender, "GetRcvTrackNumber") || !IsValid(hReceiver, "GetRcvTrackNumber"))
    return CRTRouter::UNASSIGNED_TRACK;
  // Without this check a track number that is too large would index the block of the router
  // registered next.
  if (bySenderTrack >= hSender->m_kuNumTracksOut) return CRTRouter::UNASSIGNED_TRACK;
  return hReceiver->GetRemap(hSender->m_uFirstAbsTrack + bySenderTrack);
}

BOOL CRTRouterApiInstance::IsConnected(HRouterHandle hSender, HRouterHandle hReceiver) {
  if (!IsValid(hSender, "IsConnected") || !IsValid(hReceiver, "IsConnected")) return FALSE;
  return hSender->IsConnected(hReceiver);
}

void CRTRouterApiInstance::GetReceivers(HRouterHandle hRouter, CRouterConnections& roConnections) {
  if (IsValid(hRouter, "GetReceivers")) hRouter->GetReceivers(roConnections);
}

void CRTRouterApiInstance::GetSenders(HRouterHandle hRouter, CRouterConnections& roConnections) {
  if (IsValid(hRouter, "GetSenders")) hRouter->GetSenders(roConnections);
}

void CRTRouterApiInstance::EnableOutput(HRouterHandle hSender, HRouterHandle hReceiver) {
  AssertNotReentered();
  if (IsValid(hSender, "EnableOutput") && IsValid(hReceiver, "EnableOutput")) hSender->EnableOutput(hReceiver);
}

void CRTRouterApiInstance::DisableOutput(HRouterHandle hSender, HRouterHandle hReceiver) {
  AssertNotReentered();
  if (IsValid(hSender, "DisableOutput") && IsValid(hReceiver, "DisableOutput")) hSender->DisableOutput(hReceiver);
}

BOOL CRTRouterApiInstance::IsOutputEnabled(HRouterHandle hSender, HRouterHandle hReceiver) {
  AssertNotReentered();
  if (!IsValid(hSender, "IsOutputEnabled") || !IsValid(hReceiver, "IsOutputEnabled")) return FALSE;
  return hSender->IsOutputEnabled(hReceiver);
}

// ---- Transposition

BOOL CRTRouterApiInstance::SetGlobalTranspose(HRouterHandle hRouter, int iSemitones) {
  AssertNotReentered();
  // The handle is tested first, so an invalid one returns before the transposition architecture is
  // consulted.
  if (!IsValid(hRouter, "SetGlobalTranspose") || !DistributedTranspAllowed()) return FALSE;
  if (!IsTransposeInRange(iSemitones, "SetGlobalTranspose")) return FALSE;
  hRouter->SetGlobalTranspose(static_cast<int8_t>(iSemitones));
  // Sends whatever the change queued on the tracks; the router's own transpose setters do not
  // flush.
  hRouter->Flush();
  return TRUE;
}

// Zero stands for an invalid handle or a refused architecture as well as for no transposition.
int CRTRouterApiInstance::GetGlobalTranspose(HRouterHandle hRouter) {
  if (!IsValid(hRouter, "GetGlobalTranspose") || !DistributedTranspAllowed()) return 0;
  return hRouter->GetGlobalTranspose();
}

BOOL CRTRouterApiInstance::SetMasterTranspose(HRouterHandle hRouter, BYTE byTrack, int iSemitones) {
  AssertNotReentered();
  if (!IsValid(hRouter, "SetMasterTranspose") || !DistributedTranspAllowed()) return FALSE;
  if (!IsTransposeInRange(iSemitones, "SetMasterTranspose")) return FALSE;
  hRouter->SetMasterTranspose(byTrack, static_cast<int8_t>(iSemitones));
  hRouter->Flush();
  return TRUE;
}

int CRTRouterApiInstance::GetMasterTranspose(HRouterHandle hRouter, BYTE byTrack) {
  AssertNotReentered();
  if (!IsValid(hRouter, "GetMasterTranspose") || !DistributedTranspAllowed()) return 0;
  return hRouter->GetMasterTranspose(byTrack);
}

BOOL CRTRouterApiInstance::SetTrackTranspose(HRouterHandle hRouter, BYTE byTrack, int iSemitones) {
  AssertNotReentered();
  if (!IsValid(hRouter, "SetTrackTranspose") || !DistributedTranspAllowed()) return FALSE;
  if (!IsTransposeInRange(iSemitones, "SetTrackTranspose")) return FALSE;
  hRouter->SetTrackTranspose(byTrack, static_cast<int8_t>(iSemitones));
  hRouter->Flush();
  return TRUE;
}

int CRTRouterApiInstance::GetTrackTranspose(HRouterHandle hRouter, BYTE byTrack) {
  if (!IsValid(hRouter, "GetTrackTranspose") || !DistributedTranspAllowed()) return 0;
  return hRouter->GetTrackTranspose(byTrack);
}

BOOL CRTRouterApiInstance::SetTransposeEnable(HRouterHandle hRouter, BYTE byTrack, BOOL bEnable) {
  AssertNotReentered();
  if (!IsValid(hRouter, "SetTransposeEnable") || !DistributedTranspAllowed()) return FALSE;
  if (bEnable) {
    hRouter->EnableTranspose(byTrack);
  } else {
    hRouter->DisableTranspose(byTrack);
  }
  hRouter->Flush();
  return TRUE;
}

BOOL CRTRouterApiInstance::IsTransposeEnabled(HRouterHandle hRouter, BYTE byTrack) {
  AssertNotReentered();
  if (!IsValid(hRouter, "IsTransposeEnabled") || !DistributedTranspAllowed()) return FALSE;
  return hRouter->IsTransposeEnabled(byTrack) ? TRUE : FALSE;
}

// Does not ask for the architecture, so it can be called in any of the three states.
int CRTRouterApiInstance::GetNoteOnTranspose(HRouterHandle hRouter, BYTE byTrack) {
  if (!IsValid(hRouter, "GetNoteOnTranspose")) return 0;
  // Track() asserts when the number is out of range or the track has not been created yet.
  return hRouter->Track(byTrack).GetNoteOnTranspose();
}

int CRTRouterApiInstance::GetNoteOffTranspose(HRouterHandle hRouter, BYTE byTrack, BYTE byKey) {
  if (!IsValid(hRouter, "GetNoteOffTranspose")) return 0;
  return hRouter->Track(byTrack).GetNoteOffTranspose(byKey);
}

void CRTRouterApiInstance::SetMIDIProtocol(HRouterHandle hRouter, BYTE byTrack, EMIDIProtocol eProtocol) {
  AssertNotReentered();
  if (!IsValid(hRouter, "SetMIDIProtocol")) return;
  hRouter->Track(byTrack).SetMIDIProtocol(eProtocol);
  hRouter->Flush();
}

BYTE CRTRouterApiInstance::GetMIDIProtocol(HRouterHandle hRouter, BYTE byTrack) {
  return IsValid(hRouter, "GetMIDIProtocol") ? hRouter->Track(byTrack).GetMIDIProtocol() : 0;
}

// ---- Mute, reset, programs

void CRTRouterApiInstance::SetGlobalMute(HRouterHandle hRouter) {
  AssertNotReentered();
  // No Flush() is needed here, because the router's mute calls flush themselves.
  if (IsValid(hRouter, "SetGlobalMute")) hRouter->SetGlobalMute();
}

void CRTRouterApiInstance::ResetGlobalMute(HRouterHandle hRouter) {
  AssertNotReentered();
  if (IsValid(hRouter, "ResetGlobalMute")) hRouter->ResetGlobalMute();
}

void CRTRouterApiInstance::SetTrackMute(HRouterHandle hRouter, BYTE byTrack) {
  AssertNotReentered();
  if (IsValid(hRouter, "SetTrackMute")) hRouter->SetTrackMute(byTrack);
}

void CRTRouterApiInstance::ResetTrackMute(HRouterHandle hRouter, BYTE byTrack) {
  AssertNotReentered();
  if (IsValid(hRouter, "ResetTrackMute")) hRouter->ResetTrackMute(byTrack);
}

BOOL CRTRouterApiInstance::IsGlobalMuted(HRouterHandle hRouter) {
  AssertNotReentered();
  return IsValid(hRouter, "IsGlobalMuted") ? hRouter->IsGlobalMuted() : FALSE;
}

BOOL CRTRouterApiInstance::IsTrackMuted(HRouterHandle hRouter, BYTE byTrack) {
  return IsValid(hRouter, "IsTrackMuted") ? hRouter->Track(byTrack).IsTrackMuted() : FALSE;
}

void CRTRouterApiInstance::GlobalSendDefAndReset(HRouterHandle hRouter, const BYTE* pkbyCtrlList) {
  AssertNotReentered();
  if (!IsValid(hRouter, "GlobalSendDefAndReset")) return;
  hRouter->GlobalSendDefAndReset(pkbyCtrlList);
  hRouter->Flush();
}

void CRTRouterApiInstance::GlobalSendPrograms(HRouterHandle hRouter) {
  AssertNotReentered();
  if (!IsValid(hRouter, "GlobalSendProgram")) return;
  hRouter->GlobalSendPrograms();
  hRouter->Flush();
}

// Handles the routers one after another, each in five steps: flush, lift the mutes, send defaults
// and reset, flush, restore the mutes.
void CRTRouterApiInstance::PanicReset(const BYTE* pkbyCtrlList) {
  AssertNotReentered();
  for (unsigned u = 0; u < m_uNumRouters; ++u) {
    CRTRouter& roRouter = *m_ppoRouters[u];
    // Events already pending leave under the mute settings they were put under.
    roRouter.Flush();
    // Panic reaches every receiver, also from muted tracks, and leaves every mute as it was.
    const BOOL bGlobalMute = roRouter.IsGlobalMuted();
    // The flags are changed directly, because ResetGlobalMute() and SetGlobalMute() would send
    // events of their own.
    if (bGlobalMute) roRouter.SetGlobalMuteFlag(FALSE);
    // A router has at most 128 output tracks, so 256 bits suffice.
    TBitArray<256> oMutedTracks;
    for (unsigned uTrack = 0; uTrack < roRouter.m_kuNumTracksOut; ++uTrack) {
      CTrackBase* poTrack = roRouter.m_ppoTracks[uTrack];
      if (!poTrack || !poTrack->IsTrackMuted()) continue;
      oMutedTracks.Set(static_cast<int>(uTrack), true);
      poTrack->SetTrackMuteFlag(FALSE);
    }
    roRouter.GlobalSendDefAndReset(pkbyCtrlList);
    // Must run before the mutes come back, so that what the reset queued still gets out.
    roRouter.Flush();
    // Only existing tracks were recorded above, so a set bit implies a non-null pointer.
    for (unsigned uTrack = 0; uTrack < roRouter.m_kuNumTracksOut; ++uTrack)
      if (oMutedTracks.Test(static_cast<int>(uTrack))) roRouter.m_ppoTracks[uTrack]->SetTrackMuteFlag(TRUE);
    if (bGlobalMute) roRouter.SetGlobalMuteFlag(TRUE);
  }
}

void CRTRouterApiInstance::ResetNRPN(HRouterHandle hRouter) {
  if (IsValid(hRouter, "ResetNRPN")) hRouter->ResetNRPN();
}

// ---- Rows, controllers, monitors, activity, notifiers

void CRTRouterApiInstance::ApplyConfigRows(HRouterHandle hRouter, const STrackConfig* pkaoRows, unsigned uCount,
                                           bool bOutput) {
  // A null table is accepted together with a count of zero.
  if (uCount && !pkaoRows) {
    CSystemApi::Print("CRTRouterApi::ConfigTracks - %u rows without a table, ignored\n", uCount);
    return;
  }
  // Asked once for the whole table: a false answer takes the transpose out of every row, not just
  // the offending ones.
  const bool bTransposes = m_pkoArchState->OnConfigTracks(*this, m_poCentralTransposer, hRouter, pkaoRows, uCount);
  for (unsigned u = 0; u < uCount; ++u) {
    // The row is copied because the caller's table is const and the transpose may be replaced.
    STrackConfig oRow = pkaoRows[u];
    if (!bTransposes) oRow.m_chTranspose = STrackConfig::kTransposeUnchanged;
    if (bOutput) {
      hRouter->ConfigTracks(&oRow, 1);
    } else {
      hRouter->ConfigTracksNoOutput(&oRow, 1);
    }
  }
}

void CRTRouterApiInstance::ConfigTracks(HRouterHandle hRouter, const STrackConfig* pkaoRows, unsigned uCount) {
  AssertNotReentered();
  if (!IsValid(hRouter, "ConfigTracks")) return;
  ApplyConfigRows(hRouter, pkaoRows, uCount, true);
  hRouter->Flush();
}

void CRTRouterApiInstance::ConfigTracksNoOutput(HRouterHandle hRouter, const STrackConfig* pkaoRows,
                                                unsigned uCount) {
  AssertNotReentered();
  // Nothing is flushed here, unlike in ConfigTracks().
  if (IsValid(hRouter, "ConfigTracksNoOutput")) ApplyConfigRows(hRouter, pkaoRows, uCount, false);
}

BYTE CRTRouterApiInstance::GetCtrlValue(HRouterHandle hRouter, BYTE byTrack, BYTE byController) {
  if (!IsValid(hRouter, "GetCtrlValue")) return 0;
  const BYTE byValue = hRouter->GetCtrlValueDefOpt(byTrack, byController);
  // kNotTraced is a marker and not a value, so it is reported as 0; the caller cannot tell it from
  // a controller that stands at zero.
  return byValue == CControllerTracer::kNotTraced ? 0 : byValue;
}

void CRTRouterApiInstance::CreateMonitors(unsigned uNumMonitors) {
  // One set of monitors per kernel: a second call asserts until OnKernelDestroyed() has freed the
  // first.
  VARIX_ASSERT(!m_paoMonitors);
  m_paoMonitors = new CTrackMonitor[uNumMonitors]();
  m_uNumOfMonitors = uNumMonitors;
}

CRTRouterApi::CTrackMonitor* CRTRouterApiInstance::GetMonitor(unsigned uNumMonitor) {
  VARIX_ASSERT(uNumMonitor < m_uNumOfMonitors);
  return &m_paoMonitors[uNumMonitor];
}

void CRTRouterApiInstance::AttachMonitor(HRouterHandle hRouter, BYTE byTrack, unsigned uNumMonitor) {
  if (!IsValid(hRouter, "AttachMonitor")) return;
  VARIX_ASSERT(uNumMonitor < m_uNumOfMonitors);
  // The track gets a pointer into the shared array, so several tracks may be given the same
  // monitor.
  hRouter->SetMonitor(byTrack, &m_paoMonitors[uNumMonitor]);
}

void CRTRouterApiInstance::DetachMonitor(HRouterHandle hRouter, BYTE byTrack) {
  if (IsValid(hRouter, "DetachMonitor")) hRouter->SetMonitor(byTrack, nullptr);
}

CRTRouterApi::CTrackMonitor* CRTRouterApiInstance::GetAttachedMonitor(HRouterHandle hRouter, BYTE byTrack) {
  return IsValid(hRouter, "GetAttachedMonitor") ? hRouter->GetMonitorPtr(byTrack) : nullptr;
}

BOOL CRTRouterApiInstance::TestAndResetActivityFlag(HRouterHandle hRouter, unsigned uTrack) {
  return IsValid(hRouter, "TestAndResetActivityFlag") ? hRouter->TestAndResetActivityFlag(uTrack) : FALSE;
}

BOOL CRTRouterApiInstance::SetNotifier(HRouterHandle hRouter, BYTE byTrack, IChannelMessageListener* poListener) {
  if (!IsValid(hRouter, "SetNotifier")) return FALSE;
  hRouter->Track(byTrack).GetCtrlTracer().SetListener(poListener);
  return TRUE;
}

// ---- Strategies and inhibit table

int CRTRouterApiInstance::SetTranspEvalStrategy(const char* pszName) {
  // Null selects the default; 1 reports an unknown name and leaves the current evaluator in force.
  if (pszName && std::strcmp(pszName, "DrumModeDepending") != 0) return 1;
  g_poTransposeEvaluator = &CDefTransposeEvaluator::Instance();
  return 0;
}

int CRTRouterApiInstance::SetLocTranspEvalStrategy(const char* pszName) {
  // Follows the same return convention as SetTranspEvalStrategy().
  if (pszName && std::strcmp(pszName, "AlwaysEnabled") != 0) return 1;
  g_poLocTranspEvaluator = &CDefLocTranspEvaluator::Instance();
  return 0;
}

// Asserts on invalid handles instead of tracing them. Only the direction from hSender to hReceiver
// is affected.
bool CRTRouterApiInstance::InhibitConnection(HRouterHandle hSender, HRouterHandle hReceiver, bool bInhibit) {
  VARIX_ASSERT(hSender != ROUTER_INVALID_HANDLE);
  VARIX_ASSERT(hReceiver != ROUTER_INVALID_HANDLE);
  return CRTRouter::SetInhibit(hSender->m_uRouterIdx, hReceiver->m_uRouterIdx, bInhibit);
}
