/*
 * Translates one channel event at a time into calls on the sink. Bank select and controller 83
 * send nothing themselves: their values are stored for a later program change or tempo command, so
 * they must arrive first. Controller 82 carries a command in its value, which is sorted by range
 * and then by single code.
 */
#include "Varix/Modules/GenManV2/GM2CommandDecoder.h"

#include "Varix/Modules/ChordRec/ChordRecognizer.h"
#include "Varix/Modules/GenManV2/ArrControlCodes.h"

namespace {

void Config(IGM2CommandSink& rSink, BYTE byItem, BYTE byValue) {
  // The setting travels in byte 1; byte 0 goes out as zero.
  const BYTE abyData[2] = {0, byValue};
  rSink.SendChordRecConfig(byItem, abyData);
}

void ProgramInhibit(IGM2CommandSink& rSink, BYTE byInhibit) {
  const BYTE abyData[4] = {kbyArrSettingProgramInhibit, byInhibit, 0, 0};
  rSink.SendArrData(arrCmdSettings, abyData);
}

}  // namespace

void CGM2CommandDecoder::Decode(const CEvent& rkoEvent, IGM2CommandSink& rSink) {
  const BYTE byCode = rkoEvent.GetCode();
  if (byCode == EVSC_CTRL_CHANGE) {
    const BYTE byValue = rkoEvent.GetData2();
    switch (rkoEvent.GetData1()) {
      case kbyCtrlBankSelect:
        m_byBank = byValue;
        break;
      case kbyCtrlTempoLow:
        m_byTempoLow = byValue;
        break;
      case kbyCtrlArrCommand:
        DecodeCommand(byValue, rSink);
        break;
      default:
        break;
    }
  } else if (byCode == EVSC_PRG_CHANGE) {
    // Row from the bank byte, column from the program; byte 0 is the result the arranger fills.
    const BYTE abyData[4] = {0, m_byBank, rkoEvent.GetData1(), 0};
    // After bank 2, program 5 sends {0, 2, 5, 0}. The bank stays stored, so further program
    // changes use it until another bank select.
    rSink.SendArrData(arrCmdSetStyle, abyData);
  }
}

void CGM2CommandDecoder::DecodeCommand(BYTE byValue, IGM2CommandSink& rSink) {
  // The order of the tests matters: the tempo test below has no lower bound and relies on 0-15
  // being taken here, or its subtraction of 16 would go negative.
  if (byValue <= accElemReleaseLast) {
    rSink.SendArrValue(arrCmdElemRelease, byValue);
  } else if (byValue <= accTempoHighLast) {
    // The high part counts in steps of 128: a stored low part of 44 and value 17 give 44 + 128 =
    // 172 beats per minute, sent as 60000000 / 172 = 348837 microseconds per quarter.
    const DWORD dwTempo = m_byTempoLow + 128u * DWORD(byValue - accTempoHighFirst);
    // A tempo of 0, from low part 0 and value 16, is dropped because it would divide by zero.
    if (dwTempo) rSink.SetTempo(kdwMicrosPerMinute / dwTempo);
  } else if (byValue >= accElemPressFirst && byValue <= accElemPressLast) {
    // Value 66 presses element 2; its release is value 2.
    rSink.SendArrValue(arrCmdElemPress, DWORD(byValue - accElemPressFirst));
  } else if (byValue >= accChordModeFirst && byValue <= accChordModeLast) {
    Config(rSink, CChordRecognizer::cfgMode, BYTE(byValue - accChordModeFirst));
  } else {
    switch (byValue) {
      // Full-keyboard on and off need no value, but recognition refuses items without a
      // payload, so they carry the status block as well.
      case accFullKeyboardOff: Config(rSink, CChordRecognizer::cfgFullKeyboardOff, 0); break;
      case accFullKeyboardOn: Config(rSink, CChordRecognizer::cfgFullKeyboardOn, 0); break;
      case accProgramSwitchAllowed: ProgramInhibit(rSink, 0); break;
      case accProgramSwitchInhibited: ProgramInhibit(rSink, 1); break;
      case accNoSyncOutput: rSink.SetSyncOutput(false); break;
      case accNoSyncInput: rSink.SetSyncInput(false); break;
      case accSyncOutput: rSink.SetSyncOutput(true); break;
      case accSyncInput: rSink.SetSyncInput(true); break;
      case accBassInversionOff: Config(rSink, CChordRecognizer::cfgBassInversion, 0); break;
      case accBassInversionOn: Config(rSink, CChordRecognizer::cfgBassInversion, 1); break;
      case accChordMemoryOff: Config(rSink, CChordRecognizer::cfgChordMemory, 0); break;
      case accChordMemoryOn: Config(rSink, CChordRecognizer::cfgChordMemory, 1); break;
      case accStop: rSink.SendArrValue(arrCmdStop, 0); break;
      case accStart: rSink.SendArrValue(arrCmdStart, 0); break;
      default: break;  // 20-56 and 84-120 are unassigned
    }
  }
}
