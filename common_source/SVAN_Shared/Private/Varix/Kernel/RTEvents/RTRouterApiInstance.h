/*
 * Serves the router interface from one object whose handles are plain CRTRouter pointers, so a
 * handle and an entry of the router table are the same kind of value. Who may transpose is left to
 * a state object: DistributedTranspAllowed hands it the API, and the state answers and can put a
 * successor in place through SetArchState. The central transposer pointer is kept beside that
 * state and alone decides what IsDistributedTransp and IsCentralizedTransp report, so a change of
 * architecture has to keep both in step.
 */
#pragma once
// The process-wide router API ("RTRouterApi"): registers routers (router index, absolute
// track range), wires them, and transposes, mutes, resets and configures their tracks. It
// also holds the transpose architecture, decided once per run (the system transposes in
// every router: distributed).
#include "Varix/Kernel/RTEvents/RTRouterApi.h"

class CRTRouterApiInstance : public CRTRouterApi {
 public:
  // The architecture states: objects without data that decide each transition.
  class CTranspArchControlState {
   public:
    // The state is const but the API comes in as a mutable reference: whatever a transition
    // changes is stored in the API, which lets one state object serve for the whole run.
    virtual bool OnDistributedTranspMethod(CRTRouterApiInstance& roApi) const = 0;
    virtual bool OnRegisterCentralizedTransp(CRTRouterApiInstance& roApi) const = 0;
    virtual bool OnCentralizedTranspMethod(CRTRouterApiInstance& roApi) const = 0;
    // Whether the rows' transposes apply to this router.
    virtual bool OnConfigTracks(CRTRouterApiInstance& roApi, CRTRouter* poCentral, CRTRouter* poRouter,
                                const STrackConfig* pkaoRows, unsigned uCount) const = 0;

   protected:
    // Protected and not virtual: a state cannot be deleted through the base pointer the API holds,
    // so the API never owns its states.
    ~CTranspArchControlState() = default;
  };
  // Being nested classes, the states can reach the API's private members, such as SetArchState and
  // m_poCentralTransposer, without friend declarations.
  class CUndefinedTranspArch;
  class CDistributedTransp;
  class CCentralizedTransp;

  static constexpr unsigned kuInitialRouters = 20;
  static constexpr unsigned kuGrowRouters = 10;

  static CRTRouterApiInstance& Instance();

  CRTRouterApiInstance();
  ~CRTRouterApiInstance() override;

  int OnKernelCreate(int) override;
  int OnKernelDestroyed(int) override;

  HRouterHandle FindRouter(const char* pszModuleName) override;
  unsigned GetRouterIndex(HRouterHandle hRouter) override;
  unsigned GetNumOfOutputTracks(HRouterHandle hRouter) override;
  unsigned GetNumOfInputTracks(HRouterHandle hRouter) override;
  BOOL HasSysExOutput(HRouterHandle hRouter) override;
  BOOL HasSysExInput(HRouterHandle hRouter) override;
  int GetSysExOutput(HRouterHandle hRouter) override;
  int GetSysExInput(HRouterHandle hRouter) override;
  const char* GetOwnerModuleName(HRouterHandle hRouter) override;

  void CreateOutputTracks() override;
  void SetTracksPriority(HRouterHandle hRouter, const BYTE* pkabyPriorities) override;
  // EEnableOutput runs opposite to a BOOL: eOutputEnabled is 0 and eOutputDisabled is 1. An
  // m_bOutputEnabled taken from a wiring report therefore must not be cast straight into eEnable.
  void Connect(HRouterHandle hSender, HRouterHandle hReceiver, EEnableOutput eEnable) override;
  void Disconnect(HRouterHandle hSender, HRouterHandle hReceiver) override;
  void Link(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack, BYTE byReceiverTrack) override;
  void Unlink(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack) override;
  BYTE GetRcvTrackNumber(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack) override;
  BOOL IsConnected(HRouterHandle hSender, HRouterHandle hReceiver) override;
  void GetReceivers(HRouterHandle hRouter, CRouterConnections& roConnections) override;
  void GetSenders(HRouterHandle hRouter, CRouterConnections& roConnections) override;
  void EnableOutput(HRouterHandle hSender, HRouterHandle hReceiver) override;
  void DisableOutput(HRouterHandle hSender, HRouterHandle hReceiver) override;
  BOOL IsOutputEnabled(HRouterHandle hSender, HRouterHandle hReceiver) override;

  BOOL SetGlobalTranspose(HRouterHandle hRouter, int iSemitones) override;
  int GetGlobalTranspose(HRouterHandle hRouter) override;
  BOOL SetMasterTranspose(HRouterHandle hRouter, BYTE byTrack, int iSemitones) override;
  int GetMasterTranspose(HRouterHandle hRouter, BYTE byTrack) override;
  BOOL SetTrackTranspose(HRouterHandle hRouter, BYTE byTrack, int iSemitones) override;
  int GetTrackTranspose(HRouterHandle hRouter, BYTE byTrack) override;
  BOOL SetTransposeEnable(HRouterHandle hRouter, BYTE byTrack, BOOL bEnable) override;
  BOOL IsTransposeEnabled(HRouterHandle hRouter, BYTE byTrack) override;
  int GetNoteOnTranspose(HRouterHandle hRouter, BYTE byTrack) override;
  int GetNoteOffTranspose(HRouterHandle hRouter, BYTE byTrack, BYTE byKey) override;
  void SetMIDIProtocol(HRouterHandle hRouter, BYTE byTrack, EMIDIProtocol eProtocol) override;
  BYTE GetMIDIProtocol(HRouterHandle hRouter, BYTE byTrack) override;

  void SetGlobalMute(HRouterHandle hRouter) override;
  void SetTrackMute(HRouterHandle hRouter, BYTE byTrack) override;
  void ResetGlobalMute(HRouterHandle hRouter) override;
  void ResetTrackMute(HRouterHandle hRouter, BYTE byTrack) override;
  BOOL IsGlobalMuted(HRouterHandle hRouter) override;
  BOOL IsTrackMuted(HRouterHandle hRouter, BYTE byTrack) override;
  void GlobalSendDefAndReset(HRouterHandle hRouter, const BYTE* pkbyCtrlList) override;
  void GlobalSendPrograms(HRouterHandle hRouter) override;
  void PanicReset(const BYTE* pkbyCtrlList) override;
  void ResetNRPN(HRouterHandle hRouter) override;

  void ConfigTracks(HRouterHandle hRouter, const STrackConfig* pkaoRows, unsigned uCount) override;
  void ConfigTracksNoOutput(HRouterHandle hRouter, const STrackConfig* pkaoRows, unsigned uCount) override;
  BYTE GetCtrlValue(HRouterHandle hRouter, BYTE byTrack, BYTE byController) override;
  void CreateMonitors(unsigned uNumMonitors) override;
  CTrackMonitor* GetMonitor(unsigned uNumMonitor) override;
  void AttachMonitor(HRouterHandle hRouter, BYTE byTrack, unsigned uNumMonitor) override;
  void DetachMonitor(HRouterHandle hRouter, BYTE byTrack) override;
  CTrackMonitor* GetAttachedMonitor(HRouterHandle hRouter, BYTE byTrack) override;
  BOOL TestAndResetActivityFlag(HRouterHandle hRouter, unsigned uTrack) override;
  BOOL SetNotifier(HRouterHandle hRouter, BYTE byTrack, IChannelMessageListener* poListener) override;

  int SetTranspEvalStrategy(const char* pszName) override;
  int SetLocTranspEvalStrategy(const char* pszName) override;
  bool InhibitConnection(HRouterHandle hSender, HRouterHandle hReceiver, bool bInhibit) override;
  // The base declares this pure, so the empty body is needed for the class to be instantiated at
  // all.
  void Reserved() override {}
  // Reads the pointer, not the state object. It is therefore TRUE from construction on, before an
  // architecture has been decided, and SetArchState alone does not change the answer.
  bool IsDistributedTransp() override { return m_poCentralTransposer == nullptr; }
  bool IsCentralizedTransp() override { return m_poCentralTransposer != nullptr; }
  void RegisterRouter(CRTRouter& roRouter) override;
  // The router table holds plain pointers, so a router has to be taken out before it is destroyed;
  // otherwise GetRouterAt could still hand out its old address.
  void UnregisterRouter(CRTRouter& roRouter) override;

  unsigned GetNumRouters() const { return m_uNumRouters; }
  // The index is not checked and must stay below GetNumRouters(). With no routers the array may
  // still be null, and a loop bounded by the count then never touches it.
  CRTRouter* GetRouterAt(unsigned uIndex) const { return m_ppoRouters[uIndex]; }

 private:
  // Stores the address only, so the state object must outlive its use here.
  void SetArchState(const CTranspArchControlState* pkoState) { m_pkoArchState = pkoState; }
  // Not a pure query: the state receives the API mutable and may switch the architecture while
  // answering, which is why this method is not const.
  bool DistributedTranspAllowed() { return m_pkoArchState->OnDistributedTranspMethod(*this); }
  void ApplyConfigRows(HRouterHandle hRouter, const STrackConfig* pkaoRows, unsigned uCount, bool bOutput);
  // False (and traced) for a null handle.
  static bool IsValid(HRouterHandle hRouter, const char* pszLabel);
  // Takes neither router nor track, so the accepted range cannot depend on which one is addressed.
  static bool IsTransposeInRange(int iSemitones, const char* pszLabel);
  static void AssertNotReentered();

  // Null means distributed; a router here means centralized.
  CRTRouter* m_poCentralTransposer = nullptr;
  CRTRouter** m_ppoRouters = nullptr;
  unsigned m_uCapacity = 0;
  unsigned m_uNumRouters = 0;
  unsigned m_uLowerFreeTrackNumber = 0;
  // Counted apart from m_uNumRouters, so do not assume that a router's index is also its position
  // in m_ppoRouters.
  unsigned m_uNextRouterIdx = 0;
  CTrackMonitor* m_paoMonitors = nullptr;
  unsigned m_uNumOfMonitors = 0;
  // The one member without an initializer: the constructor must set it before
  // DistributedTranspAllowed is first called, since that call goes through it without a null
  // check.
  const CTranspArchControlState* m_pkoArchState;
};

// The global record of the API: its object and its registration name.
struct SRTRouterApiRecord {
  CRTRouterApiInstance* m_poApi;
  const char* m_pszName;
};
// An object, not a pointer, despite its prefix. Being const, it cannot be pointed at another API,
// yet the API reached through m_poApi stays mutable.
extern const SRTRouterApiRecord g_poRTRouterApi;

// Registers the router API with the system API; run by the configuration at start-up.
void MMainRTRouter();
