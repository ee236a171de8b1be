#pragma once
// The translator's router "RTEventRouter": decodes the command channel's events into
// arranger commands and chord-recognition settings; its output track 0 carries feedback.
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Modules/GenManV2/GM2CommandDecoder.h"
#include "Varix/Modules/GenManV2/GM2OutLinks.h"
#include "Varix/Modules/GenManV2/GenManParams.h"

class CGM2TaskRT : public CRTRouter, private IGM2CommandSink {
 public:
  CGM2TaskRT(CModule* poModule, const SGenManParams& rkoParams);
  ~CGM2TaskRT() override;

  // Decodes every event in order, then returns the list to the event pool.
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) override;
  // Sync output as the parameters name it (none when the name is empty).
  void ApplySyncOutput(bool bConfigured) { SetSyncOutput(bConfigured); }

  const CGM2CommandDecoder& GetDecoder() const { return m_oDecoder; }

 private:
  void SendArrValue(BYTE byKind, DWORD dwValue) override;
  void SendArrData(BYTE byKind, const BYTE (&rkabyData)[4]) override;
  void SendChordRecConfig(BYTE byItem, const BYTE (&rkabyData)[2]) override;
  void SetTempo(DWORD dwMicrosPerQuarter) override;
  void SetSyncOutput(bool bConfigured) override;
  void SetSyncInput(bool bConfigured) override;

  const SGenManParams& m_rkoParams;
  COutLinkArrCmdRT* m_poToArrRTCmd;
  COutLinkChoRecCfg* m_poConfigIfc;
  CGM2CommandDecoder m_oDecoder;
};
