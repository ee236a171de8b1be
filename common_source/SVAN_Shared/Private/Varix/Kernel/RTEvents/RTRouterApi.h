#pragma once
// Records of the router API that tracks work with: the per-track setting row and the track
// monitor that mirrors what a track last sent. The API's operations join this class.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixTypes.h"

class CRTRouterApi {
 public:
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
};
