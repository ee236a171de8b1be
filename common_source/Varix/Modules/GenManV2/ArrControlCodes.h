#pragma once
// The controller protocol on MIDI channel 6 between the application and the arranger:
// controller 82 values inwards, feedback controllers outwards.
#include "Varix/Kernel/Utils/VarixTypes.h"

// Values of controller 82 from the application.
enum EArrControlCode : BYTE {
  accElemReleaseFirst = 0,  // 0-15: release of style element v
  accElemReleaseLast = 15,
  accTempoHighFirst = 16,  // 16-19: tempo high bits v - 16
  accTempoHighLast = 19,
  accFullKeyboardOff = 57,
  accProgramSwitchAllowed = 58,
  accNoSyncOutput = 59,
  accNoSyncInput = 60,
  accBassInversionOff = 61,
  accChordMemoryOff = 62,
  accStop = 63,
  accElemPressFirst = 64,  // 64-79: press of style element v - 64
  accElemPressLast = 79,
  accChordModeFirst = 80,  // 80-83: recognition mode v - 80
  accChordModeLast = 83,
  accFullKeyboardOn = 121,
  accProgramSwitchInhibited = 122,
  accSyncOutput = 123,
  accSyncInput = 124,
  accBassInversionOn = 125,
  accChordMemoryOn = 126,
  accStart = 127
};

// Controllers of the feedback to the application.
enum EArrFeedbackCtrl : BYTE {
  afcTransport = 82,       // 127 started, 63 stopped; 16/17 tempo high bit
  afcTempoLow = 83,
  afcElementState = 84,    // element + 16 x lamp state
  afcChord = 85,           // 31 no chord; else type, 32 + root, 48 + bass, 64 + tension
  afcTimeSignature = 86,
  afcPosition = 87         // 64 off the first beat + measure mod 64
};

// Controllers of the command channel besides controller 82.
constexpr BYTE kbyCtrlBankSelect = 0;
constexpr BYTE kbyCtrlArrCommand = 82;
constexpr BYTE kbyCtrlTempoLow = 83;

// Kinds of the arranger's command task that the translator sends.
enum EArrCommandKind : BYTE {
  arrCmdStart = 160,
  arrCmdStop = 162,
  arrCmdElemPress = 170,
  arrCmdElemRelease = 171,
  arrCmdSetStyle = 173,
  arrCmdSettings = 176
};
constexpr BYTE kbyArrSettingProgramInhibit = 0;

// The feedback values of the transport and chord controllers.
constexpr BYTE kbyFeedbackStarted = accStart;
constexpr BYTE kbyFeedbackStopped = accStop;
constexpr BYTE kbyFeedbackNoChord = 31;
