#pragma once
// The router API: the one object through which modules, the configuration and the arranger
// program the routers and act on their tracks (CRTRouterApiInstance implements it), with
// the records tracks work with: the per-track setting row and the track monitor that
// mirrors what a track last sent.
#include <cstdint>

#include "Varix/Kernel/ModBase/ApiBase.h"
#include "Varix/Kernel/RTEvents/RouterConnections.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CRTRouter;
class IChannelMessageListener;

class CRTRouterApi : public CApiBase {
 public:
  // Connect: 0 creates an enabled output, any other value a disabled one.
  enum EEnableOutput : int { eOutputEnabled = 0, eOutputDisabled = 1 };
  // Stored per track and handed to the transpose evaluator; 0 after creation.
  enum EMIDIProtocol : BYTE { eMIDIProtocolDefault = 0 };

  // One row of track settings, applied by CTrackBase::ConfigTrack.
  struct STrackConfig {
    static constexpr int8_t kTransposeUnchanged = -128;
    static constexpr BYTE kMuteUnchanged = 0x80;
    static constexpr BYTE kResendProgram = 0x81;

    BYTE m_byTrack;
    int8_t m_chTranspose;
    BYTE m_byMute;
    BYTE m_byProgram;
    BYTE m_byNumCtrls;
    // Each entry: low byte controller, high byte value.
    const WORD* m_pkwCtrls;
  };

  // What a track last sent or set, per controller, and its last program with the bank
  // select at that moment.
  class CTrackMonitor {
   public:
    BYTE m_abyCtrlValues[128];
    BYTE m_byProgram;
    BYTE m_byZero;
    BYTE m_byBankLSB;
    BYTE m_byBankMSB;

    void SetCtrl(BYTE byController, BYTE byValue) {
      if (byController < 128) m_abyCtrlValues[byController] = byValue;
    }
    // The four program bytes are written together, the bank from the mirrored controllers.
    void SetProgram(BYTE byProgram) {
      m_byProgram = byProgram;
      m_byZero = 0;
      m_byBankLSB = m_abyCtrlValues[32];
      m_byBankMSB = m_abyCtrlValues[0];
    }
  };

  // Look-ups. A null handle is reported through the trace hook and answers 0 / FALSE / null.
  virtual HRouterHandle FindRouter(const char* pszModuleName) = 0;
  virtual unsigned GetRouterIndex(HRouterHandle hRouter) = 0;
  virtual unsigned GetNumOfOutputTracks(HRouterHandle hRouter) = 0;
  virtual unsigned GetNumOfInputTracks(HRouterHandle hRouter) = 0;
  virtual BOOL HasSysExOutput(HRouterHandle hRouter) = 0;
  virtual BOOL HasSysExInput(HRouterHandle hRouter) = 0;
  virtual int GetSysExOutput(HRouterHandle hRouter) = 0;
  virtual int GetSysExInput(HRouterHandle hRouter) = 0;
  virtual const char* GetOwnerModuleName(HRouterHandle hRouter) = 0;

  // Wiring.
  virtual void CreateOutputTracks() = 0;
  virtual void SetTracksPriority(HRouterHandle hRouter, const BYTE* pkabyPriorities) = 0;
  virtual void Connect(HRouterHandle hSender, HRouterHandle hReceiver, EEnableOutput eEnable) = 0;
  virtual void Disconnect(HRouterHandle hSender, HRouterHandle hReceiver) = 0;
  virtual void Link(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack, BYTE byReceiverTrack) = 0;
  virtual void Unlink(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack) = 0;
  virtual BYTE GetRcvTrackNumber(HRouterHandle hSender, HRouterHandle hReceiver, BYTE bySenderTrack) = 0;
  virtual BOOL IsConnected(HRouterHandle hSender, HRouterHandle hReceiver) = 0;
  virtual void GetReceivers(HRouterHandle hRouter, CRouterConnections& roConnections) = 0;
  virtual void GetSenders(HRouterHandle hRouter, CRouterConnections& roConnections) = 0;
  virtual void EnableOutput(HRouterHandle hSender, HRouterHandle hReceiver) = 0;
  virtual void DisableOutput(HRouterHandle hSender, HRouterHandle hReceiver) = 0;
  virtual BOOL IsOutputEnabled(HRouterHandle hSender, HRouterHandle hReceiver) = 0;

  // Transposition. The setters answer TRUE when applied.
  virtual BOOL SetGlobalTranspose(HRouterHandle hRouter, int iSemitones) = 0;
  virtual int GetGlobalTranspose(HRouterHandle hRouter) = 0;
  virtual BOOL SetMasterTranspose(HRouterHandle hRouter, BYTE byTrack, int iSemitones) = 0;
  virtual int GetMasterTranspose(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual BOOL SetTrackTranspose(HRouterHandle hRouter, BYTE byTrack, int iSemitones) = 0;
  virtual int GetTrackTranspose(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual BOOL SetTransposeEnable(HRouterHandle hRouter, BYTE byTrack, BOOL bEnable) = 0;
  virtual BOOL IsTransposeEnabled(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual int GetNoteOnTranspose(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual int GetNoteOffTranspose(HRouterHandle hRouter, BYTE byTrack, BYTE byKey) = 0;
  virtual void SetMIDIProtocol(HRouterHandle hRouter, BYTE byTrack, EMIDIProtocol eProtocol) = 0;
  virtual BYTE GetMIDIProtocol(HRouterHandle hRouter, BYTE byTrack) = 0;

  // Mute, reset, programs.
  virtual void SetGlobalMute(HRouterHandle hRouter) = 0;
  virtual void SetTrackMute(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual void ResetGlobalMute(HRouterHandle hRouter) = 0;
  virtual void ResetTrackMute(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual BOOL IsGlobalMuted(HRouterHandle hRouter) = 0;
  virtual BOOL IsTrackMuted(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual void GlobalSendDefAndReset(HRouterHandle hRouter, const BYTE* pkbyCtrlList) = 0;
  virtual void GlobalSendPrograms(HRouterHandle hRouter) = 0;
  virtual void PanicReset(const BYTE* pkbyCtrlList) = 0;
  virtual void ResetNRPN(HRouterHandle hRouter) = 0;

  // Track rows, controllers, monitors, activity, notifiers.
  virtual void ConfigTracks(HRouterHandle hRouter, const STrackConfig* pkaoRows, unsigned uCount) = 0;
  virtual void ConfigTracksNoOutput(HRouterHandle hRouter, const STrackConfig* pkaoRows, unsigned uCount) = 0;
  virtual BYTE GetCtrlValue(HRouterHandle hRouter, BYTE byTrack, BYTE byController) = 0;
  virtual void CreateMonitors(unsigned uNumMonitors) = 0;
  virtual CTrackMonitor* GetMonitor(unsigned uNumMonitor) = 0;
  virtual void AttachMonitor(HRouterHandle hRouter, BYTE byTrack, unsigned uNumMonitor) = 0;
  virtual void DetachMonitor(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual CTrackMonitor* GetAttachedMonitor(HRouterHandle hRouter, BYTE byTrack) = 0;
  virtual BOOL TestAndResetActivityFlag(HRouterHandle hRouter, unsigned uTrack) = 0;
  virtual BOOL SetNotifier(HRouterHandle hRouter, BYTE byTrack, IChannelMessageListener* poListener) = 0;

  // Strategies, inhibit table, architecture, registration.
  virtual int SetTranspEvalStrategy(const char* pszName) = 0;
  virtual int SetLocTranspEvalStrategy(const char* pszName) = 0;
  virtual bool InhibitConnection(HRouterHandle hSender, HRouterHandle hReceiver, bool bInhibit) = 0;
  virtual void Reserved() = 0;
  virtual bool IsDistributedTransp() = 0;
  virtual bool IsCentralizedTransp() = 0;
  virtual void RegisterRouter(CRTRouter& roRouter) = 0;
  virtual void UnregisterRouter(CRTRouter& roRouter) = 0;
};
