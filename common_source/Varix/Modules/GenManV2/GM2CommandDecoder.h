#pragma once
// Turns the application's controller commands into arranger commands and chord-recognition
// settings: controller 82 values, controller 83 tempo bits, bank select and program change.
#include "Varix/Kernel/RTEvents/Event.h"
#include "Varix/Modules/GenManV2/GM2CommandSink.h"

class CGM2CommandDecoder {
 public:
  static constexpr BYTE kbyNoTempoLow = 255;
  static constexpr DWORD kdwMicrosPerMinute = 60000000u;

  // roEvent must be a channel message.
  void Decode(const CEvent& rkoEvent, IGM2CommandSink& rSink);

  BYTE GetTempoLow() const { return m_byTempoLow; }
  BYTE GetBank() const { return m_byBank; }

 private:
  void DecodeCommand(BYTE byValue, IGM2CommandSink& rSink);

  BYTE m_byTempoLow = kbyNoTempoLow;
  BYTE m_byBank = 0;
};
