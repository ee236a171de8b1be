#pragma once
// The real-time event router task "RTEventRouter" of a module: numbered output tracks that
// trace, transpose, mute and queue what the module puts on them; outputs to other routers;
// the remap table from senders' absolute track numbers to its own input tracks; and the
// channel-events processor that gets what other routers send. Flush hands every enabled
// output its tracks' pending events as one message over a direct connection, so receivers
// process their copies before Flush goes on.
#include <cstdint>

#include "Varix/Kernel/ModBase/OutLinkIfc.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/RTEvents/BitArray.h"
#include "Varix/Kernel/RTEvents/ChannelEventsProcessor.h"
#include "Varix/Kernel/RTEvents/OutArray.h"
#include "Varix/Kernel/RTEvents/RTRouterApi.h"
#include "Varix/Kernel/RTEvents/RouterConnections.h"
#include "Varix/Kernel/RTEvents/SysExDeliverer.h"

class CChnMsgList;
class CEvent;
class CLinkedEvent;
class COutLinkMono;
class CTrackBase;

// Handling of SysEx that other modules send to a router.
class ISysExEventsProcessor {
 public:
  virtual ~ISysExEventsProcessor() = default;
  virtual void SetSysExInputIndex(int) {}
  // A SysEx event from another module, with the sender that streams of parts are told
  // apart by; the event stays the sender's.
  virtual void PutSysExEvent(const CEvent* pkoEvent, int iSender) = 0;
};

// Payload of the routed-events message; lives on the sender's stack for the send only.
struct SRoutedEvents {
  uint32_t m_uFirstAbsTrack;
  uint32_t m_uSourceRouterIdx;
  const CLinkedEvent* m_pkoEvents;  // tracks numbered as the sender's output tracks
};

class CRTRouter : public CTask, public IChannelEventsProcessor, public ISysExEventsProcessor {
 public:
  static constexpr unsigned AbsMaxTracksNumber = 254;
  static constexpr unsigned kMaxNumOfRouterIdx = 32;
  static constexpr BYTE UNASSIGNED_TRACK = 0xFF;
  static constexpr WORD kwRouterMsgId = 0x8001;
  static constexpr BYTE kbyRoutedEventsMsg = 0xF3;
  static constexpr int32_t kiRouterLevel = 2;
  static constexpr unsigned kuUnregistered = ~0u;
  static constexpr unsigned kuInitialOutputs = 4;

  enum ESysExMode { kSysExNone = 0, kSysExOutput = 1, kSysExInput = 2, kSysExBoth = 3 };

  CRTRouter(CModule* poOwner, WORD wPeriod, int iSysExMode, unsigned uNumTracksOut, unsigned uNumTracksIn);
  ~CRTRouter() override;

  using CTask::Exec;
  // Routed events (0xF3) are copied, remapped and processed here; every message answers 0.
  int Exec(CMessage& roMsg) override;

  virtual void ResendNotesOn();
  virtual void ResendSoundsOn();
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) override;
  void PutSysExEvent(const CEvent* pkoEvent, int iSender) override;
  virtual unsigned GetNumOfOutputTracks() const { return m_kuNumTracksOut; }
  virtual void CreateOutputTracks();
  virtual CTrackBase* CreateTrack(unsigned uTrackNumber);
  // Copies the channel-message list with every track replaced through the remap table.
  virtual void SelectAll(const CLinkedEvent* pkoSource, const BYTE* pkabyRemap, CLinkedEvent*& rpoFirst,
                         CLinkedEvent*& rpoLast);

  // ---- The module's side
  // Takes every event of the list (channel messages on output tracks); nothing leaves
  // before Flush.
  void PutChMsgEvents(CLinkedEvent* poEventList);
  void PutSingleSysExEvent(const CEvent* pEvent, const void** ppkvResult);
  void Flush();
  // Null installs (and owns) a discarding processor.
  void SetChannelEventsProcessor(IChannelEventsProcessor* poProcessor);
  CTrackBase* GetOutputTrack(unsigned uTrackNumber) const;
  CTrackBase** GetOutputTracks() const;
  // What the sequence handler walks: the output tracks' count.
  int32_t GetOutputTrackCount() const { return static_cast<int32_t>(m_kuNumTracksOut); }

  // ---- Router-wide track operations: through each track's send filter, no flush.
  void AllNotesOff();
  void AllSoundsOff();
  void ResetControllers(const BYTE* pkbyCtrlList);
  void SendNonDefaultCtrls(const BYTE* pkbyCtrlList);
  void SendPrograms();
  void ClearNotes();
  void ResetAllControllers(const BYTE* pkbyCtrlList);
  void ResetNRPN();
  // Returns the previous global mute.
  BOOL SetGlobalMuteFlag(BOOL bMute);

  // ---- Mute, reset and programs, each ending with a flush where it sends.
  void SetGlobalMute();
  void ResetGlobalMute();
  void SetTrackMute(unsigned uTrack);
  void ResetTrackMute(unsigned uTrack);
  void GlobalSendDefAndReset(const BYTE* pkbyCtrlList);
  void GlobalSendPrograms();

  // ---- Transposition (no events; later notes sound with the new transposition).
  void SetGlobalTranspose(int8_t chValue);
  int8_t GetGlobalTranspose() const { return m_chGlobalTranspose; }
  void SetMasterTranspose(unsigned uTrack, int8_t chValue);
  int8_t GetMasterTranspose(unsigned uTrack) const;
  void SetTrackTranspose(unsigned uTrack, int8_t chValue);
  int8_t GetTrackTranspose(unsigned uTrack) const;
  void EnableTranspose(unsigned uTrack);
  void DisableTranspose(unsigned uTrack);
  bool IsTransposeEnabled(unsigned uTrack) const;

  // ---- Programming (connections, links, rows, monitors)
  void Connect(CRTRouter* poReceiver, BOOL bEnable);
  void Disconnect(CRTRouter* poReceiver);
  void EnableOutput(CRTRouter* poReceiver);
  void DisableOutput(CRTRouter* poReceiver);
  BOOL IsOutputEnabled(const CRTRouter* pkoReceiver) const;
  BOOL IsConnected(const CRTRouter* pkoReceiver) const;
  void Link(BYTE byTrack, CRTRouter* poReceiver);
  void Unlink(BYTE byTrack, CRTRouter* poReceiver);
  void SetTracksPriority(const BYTE* pkabyPriorities);
  void GetReceivers(CRouterConnections& roConnections) const;
  void GetSenders(CRouterConnections& roConnections) const;
  void ConfigTracks(const CRTRouterApi::STrackConfig* pkaoRows, unsigned uCount);
  void ConfigTracksNoOutput(const CRTRouterApi::STrackConfig* pkaoRows, unsigned uCount);
  BYTE GetCtrlValueDefOpt(BYTE byTrack, BYTE byController) const;
  void SetMonitor(unsigned uTrack, CRTRouterApi::CTrackMonitor* poMonitor);
  CRTRouterApi::CTrackMonitor* GetMonitorPtr(unsigned uTrack) const;
  BOOL TestAndResetActivityFlag(unsigned uTrack);

  // ---- Remap table: absolute track of a sender's output track -> own input track.
  // Both check their range before writing.
  void TouchRemap(unsigned uAbsoluteTrack, BYTE byLocalTrack);
  void ClearRemap(unsigned uAbsoluteTrack, unsigned uRangeToClear);
  void ClearRemapEntry(unsigned uAbsoluteTrack);
  BYTE GetRemap(unsigned uAbsoluteTrack) const;

  // ---- Connection-inhibit table: events that originated at router s never reach router r.
  static bool SetInhibit(unsigned uSourceIdx, unsigned uReceiverIdx, bool bInhibit);
  static bool IsInhibited(unsigned uSourceIdx, unsigned uReceiverIdx);

  // ---- Registration (written by the router API)
  unsigned GetFirstAbsTrack() const { return m_uFirstAbsTrack; }
  unsigned GetRouterIdx() const { return m_uRouterIdx; }
  unsigned GetSourceRouterIdx() const { return m_uSourceRouterIdx; }
  unsigned GetNumOfInputTracks() const { return m_kuNumTracksIn; }
  int GetSysExInput() const { return m_iSysExInput; }
  int GetSysExOutput() const { return m_iSysExOutput; }
  BOOL IsGlobalMuted() const { return m_bGlobalMute; }
  bool IsResendHeldNotes() const { return m_bResendHeldNotes != 0; }
  void SetResendHeldNotes(bool bOn) { m_bResendHeldNotes = bOn ? TRUE : FALSE; }
  const char* GetOwnerModuleName() const;

 protected:
  const unsigned m_kuNumTracksIn;
  const unsigned m_kuNumTracksOut;

 private:
  friend class CRTRouterApiInstance;

  static BYTE RemapChMsg(CLinkedEvent& roEvent, const BYTE* pkabyRemap, const BYTE* pkabyRemapEnd);
  template <class F>
  void ForEachTrack(F fnDo);
  CTrackBase& Track(unsigned uTrack) const;
  static void SendThroughFilter(CTrackBase& roTrack, CChnMsgList& roList);

  // Sending to one output (RTRouterPrg): whether the inhibit table lets it, the pending
  // lists chained for a send (and their terminators restored after it), the held or
  // released state of its tracks sent and returned to the pool.
  bool MaySendTo(const CProgrammableOutput& rkoOutput) const;
  void SendRouted(const CProgrammableOutput& rkoOutput, const CLinkedEvent* pkoEvents) const;
  static CLinkedEvent* ChainPending(const CProgrammableOutput& rkoOutput);
  static void UnchainPending(const CProgrammableOutput& rkoOutput);
  void SendPendingWithoutRelease(const CProgrammableOutput& rkoOutput);
  void SendDirectly(const CProgrammableOutput& rkoOutput, CChnMsgList& roList);
  static void AppendHeldState(const CTrackBase& rkoTrack, bool bNoteOns, CChnMsgList& roList);
  static void AppendReleaseState(const CTrackBase& rkoTrack, bool bSoundOffs, CChnMsgList& roList);
  void SendHeldStateOfOutput(const CProgrammableOutput& rkoOutput);
  void SendReleaseStateOfOutput(const CProgrammableOutput& rkoOutput);
  CProgrammableOutput* ExistingOutput(const CRTRouter* pkoReceiver) const;

  int m_iSysExInput = -1;
  int m_iSysExOutput = -1;
  COutLinkIfc<ISysExDeliverer>* m_pSysExDeliverer = nullptr;
  unsigned m_uFirstAbsTrack = kuUnregistered;
  BOOL m_bGlobalMute = FALSE;
  int8_t m_chGlobalTranspose = 0;
  BYTE m_abyRemap[AbsMaxTracksNumber];
  CTrackBase** m_ppoTracks = nullptr;
  COutputArray m_oOutputs;
  BOOL m_bResendHeldNotes = TRUE;
  uint32_t* m_pdwActivityFlags = nullptr;
  BYTE m_byFlushing = 0;
  IChannelEventsProcessor* m_poProcessor = nullptr;
  BYTE m_byOwnsProcessor = 0;
  unsigned m_uRouterIdx = kuUnregistered;
  unsigned m_uSourceRouterIdx = kuUnregistered;

  static TBitArray<kMaxNumOfRouterIdx> sm_aoInhibit[kMaxNumOfRouterIdx];

 public:
  // Lifts every inhibition between routers.
  static void ResetInhibitions();
};
