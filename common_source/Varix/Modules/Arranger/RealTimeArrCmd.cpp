/*
 * Decodes the messages sent to the arranger and carries them out on the style handler, its style
 * or its router. Exec first finds which payload form the kind requires, then passes plain values
 * to ExecValue and data blocks to ExecData, which hands the larger groups to helpers. Queries
 * write their answer back into the sender's own block. The three ways to set a style meet in
 * PreparePending, which readies the pending slot before activation is requested. Malformed
 * requests are answered with kiError.
 */
#include "Varix/Modules/Arranger/RealTimeArrCmd.h"

#include <cstring>

#include "Varix/Kernel/ModBase/Message.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"
#include "Varix/Modules/Arranger/StyleHandler.h"

namespace {
constexpr int kiError = -1;
constexpr BYTE kbyMaxElement = 14;
constexpr int knTracks = 8;

// Which form each kind requires.
enum EForm : BYTE { formAny = 0, formValue = 1, formData = 2, formUnknown = 3 };

// The listed kinds need a block or take any form; the rest of the range 160 to 188 carries one
// value. Kinds 2 to 159 and those above 188 are unknown, so a kind added after arrCtrlDefaults
// needs the upper bound moved, and one that takes a block needs its own case.
EForm FormOf(BYTE byKind) {
  switch (byKind) {
    case arrRefreshPatterns:
    case arrNothing172:
    case arrResendPresets:
    case arrNothing185:
      return formAny;
    case arrChord:
    case arrQuery:
    case arrSetStyle:
    case arrSetStyleSetup:
    case arrSettings:
    case arrQueryTransport:
    case arrCopyElemSettings:
    case arrNameAndSign:
    case arrAutoFill:
    case arrLoopFill:
      return formData;
    default:
      return byKind >= arrStart && byKind <= arrCtrlDefaults ? formValue : formUnknown;
  }
}

// Most significant byte first, whatever the processor's order: 0x00000780 is stored as 00 00 07
// 80.
void PutBigEndian(BYTE* pby, DWORD dw) {
  for (int i = 0; i < 4; ++i) pby[i] = BYTE(dw >> (24 - 8 * i));
}
DWORD GetBigEndian(const BYTE* pkby) {
  return DWORD(pkby[0]) << 24 | DWORD(pkby[1]) << 16 | DWORD(pkby[2]) << 8 | pkby[3];
}
// Stores in the processor's own byte order, unlike PutBigEndian. The memcpy allows a destination
// that is not aligned for a DWORD.
void PutWord(BYTE* pby, DWORD dw) { std::memcpy(pby, &dw, sizeof dw); }

// The lamp element of a current element, 0xFF for none.
BYTE ElemByte(const CStyle& rkoStyle) { return BYTE(rkoStyle.GetCurrStyElemType()); }
}  // namespace

// The two message forms as the command task sees them: immediate (one value) and local
// (a data block with its length).
class CRealTimeArrCmd::CCmdMessage {
 public:
  explicit CCmdMessage(CMessage& roMessage) : m_roMessage(roMessage) {}
  bool IsImmediate() const { return m_roMessage.HasValue(); }
  bool IsLocal() const { return m_roMessage.HasData(); }
  WORD GetLocalDataLength() const { return m_roMessage.m_wLength; }
  // For a local message the payload is the block's address, so what is written through this
  // pointer reaches the sender's block.
  BYTE* GetLocalData() const { return reinterpret_cast<BYTE*>(m_roMessage.m_uPayload); }
  // Kept at pointer width because some value kinds carry an address.
  uintptr_t GetValue() const { return m_roMessage.m_uPayload; }

 private:
  CMessage& m_roMessage;
};

CRealTimeArrCmd::CRealTimeArrCmd(CModule* poModule, CStyleHandler* poHandler)
    : CTask(poModule, "RealTimeCommands", 2, kTaskMessageOnly, MSG_ID),
      m_poHandler(poHandler),
      m_poCmdBG(new COutLinkArrCmdBG(this)) {
  Add(m_poCmdBG);
}

// The form is settled before the payload is used, since the same field holds either a number or an
// address.
int CRealTimeArrCmd::Exec(CMessage& roMessage) {
  CCmdMessage oMessage(roMessage);
  const BYTE byKind = roMessage.GetCode();
  switch (FormOf(byKind)) {
    case formUnknown:
      return kiError;
    case formValue:
      VARIX_ASSERT(oMessage.IsImmediate());
      return ExecValue(byKind, oMessage.GetValue());
    case formData:
      VARIX_ASSERT(oMessage.IsLocal());
      // With null refused here, ExecData and its helpers only have to check the length.
      if (!oMessage.GetLocalData()) return kiError;
      return ExecData(byKind, oMessage.GetLocalData(), oMessage.GetLocalDataLength(), oMessage);
    case formAny:
      break;
  }
  // Only kinds that ignore their payload get this far. The two arrNothing kinds match neither test
  // and are simply answered with 0.
  CStyleHandler& roHandler = *m_poHandler;
  if (byKind == arrRefreshPatterns && roHandler.IsStyleLoaded()) roHandler.Style().RefreshPatterns();
  if (byKind == arrResendPresets) roHandler.ArrRouter().ResendTracedPresets();
  return 0;
}

int CRealTimeArrCmd::ExecValue(BYTE byKind, uintptr_t uValue) {
  CStyleHandler& roHandler = *m_poHandler;
  // Numeric kinds work on this 32-bit copy; the kinds that carry an address must use uValue, since
  // a 64-bit pointer would be cut here.
  const DWORD dwValue = DWORD(uValue);
  const bool bElemKind = byKind == arrSetElemNow || byKind == arrElemPress || byKind == arrElemRelease;
  // Checked once for the three element kinds, so the cases below can pass the number straight to
  // the style.
  if (bElemKind && dwValue > kbyMaxElement) return kiError;
  switch (byKind) {
    // Differs from arrStartNow only in the start mode handed to StartSynced.
    case arrStart: roHandler.StartSynced(CSeqBase::startOnMasterLink); break;
    // Reduces the value to 0 or 1, so 5 counts as 1.
    case arrPause: roHandler.PauseStyle(dwValue == 0 ? 0 : 1); break;
    case arrStop:
    case arrStop2: roHandler.StopStyle(); break;
    case arrContinue: roHandler.ContinueStyle(); break;
    case arrSeek: roHandler.SeekStyle(dwValue); break;
    // Only the value 1 switches this on; 2 gives false, unlike the other switches here, where
    // anything but zero is on.
    case arrReportTempo: roHandler.ReportTempo(dwValue == 1); break;
    case arrRestartMeasure: roHandler.RestartMeasure(); break;
    case arrRewind: roHandler.RewindStyle(); break;
    case arrSetElemNow:
      if (!roHandler.IsStyleLoaded()) break;
      // The lamps are cleared before the element is set, so that states reported while it is being
      // set are not wiped.
      roHandler.ElemView().ClearAllElemStates();
      roHandler.Style().ImmediateSetStyElem(int(dwValue));
      break;
    case arrElemPress:
      // Without a loaded style the press is dropped, yet the sender still gets 0 and not an error.
      if (roHandler.IsStyleLoaded()) roHandler.Style().PressStyElem(int(dwValue));
      break;
    case arrElemRelease:
      if (roHandler.IsStyleLoaded()) roHandler.Style().ReleaseStyElem(int(dwValue));
      break;
    case arrReadStyleSetup:
      if (!uValue) return kiError;
      ReadBackSetup(reinterpret_cast<BYTE*>(uValue));
      break;
    case arrStateReport:
      if (!uValue) return kiError;
      StateReport(reinterpret_cast<BYTE*>(uValue));
      break;
    case arrStartNow: roHandler.StartSynced(CSeqBase::startNow); break;
    case arrCancelPending: roHandler.CancelPending(); break;
    case arrCtrlDefaults: {
      const CLinkedEvent* pkoList = reinterpret_cast<const CLinkedEvent*>(uValue);
      // The value is the address of an event list. Only its first event is tested: it must be a
      // channel message without a buffer, otherwise the list is ignored and the answer is still 0.
      if (pkoList && pkoList->GetClass() == EC_CHMSG && !pkoList->HasBuffer()) roHandler.Style().RecordControllers(pkoList);
      break;
    }
    default: return kiError;
  }
  return 0;
}

// Each case checks wLength against the bytes it uses before it touches them. The block serves as
// request and reply, so inputs must be read before a result overwrites them.
int CRealTimeArrCmd::ExecData(BYTE byKind, BYTE* pbyData, WORD wLength, CCmdMessage& oMessage) {
  CStyleHandler& roHandler = *m_poHandler;
  switch (byKind) {
    case arrChord: {
      // Bytes 0 to 3 are the chord in the processor's byte order, byte 4 is not read, and byte 5
      // is a signed number: 0xFF arrives as -1.
      if (wLength < 6) return kiError;
      DWORD dwChord = 0;
      std::memcpy(&dwChord, pbyData, sizeof dwChord);
      roHandler.SetChord(dwChord, static_cast<int8_t>(pbyData[5]));
      return 0;
    }
    case arrQuery: return Query(pbyData, wLength);
    case arrSetStyle: {
      if (wLength < 3) return kiError;
      // Byte 1 is the row and byte 2 the column. The request brings no settings of its own, so the
      // slot is filled from the default record, with tempo 120 for instance.
      const BOOL bLocked =
          PreparePending(pbyData[1], pbyData[2], [](CStyleExtraData& ro) { ro.CopyFrom(CStyleExtraData::Default()); });
      if (!bLocked) {
        CSystemApi::Print("CRealTimeArrCmd::Exec - Unexpected LockRes() failure");
        // A failed lock is reported in the reply byte, while the message itself still counts as
        // handled.
        pbyData[0] = 0;
        return 0;
      }
      pbyData[0] = BYTE(roHandler.RequestStyleActivation());
      return 0;
    }
    case arrSetStyleSetup: {
      if (wLength < sizeof(SArrSetStyleRequest)) return kiError;
      SArrSetStyleRequest tRequest;
      // Copied out because the block is raw bytes with no promise of alignment for the structure.
      std::memcpy(&tRequest, pbyData, sizeof tRequest);
      const BYTE* pkbySetup = reinterpret_cast<const BYTE*>(tRequest.m_uSetup);
      if (!pkbySetup) return kiError;
      // The set-up record names its own resource, so row and column come from the same bytes that
      // fill the slot.
      const BOOL bLocked = PreparePending(pkbySetup[ArrStyleSetup::knRow], pkbySetup[ArrStyleSetup::knColumn],
                                          [pkbySetup](CStyleExtraData& ro) { ro.FillFromSetup(pkbySetup); });
      const DWORD dwResult = bLocked ? DWORD(roHandler.RequestStyleActivation()) : 0;
      // The result replaces the first four bytes of the block, which is where m_dwResult lies; the
      // address after it stays as sent.
      std::memcpy(pbyData, &dwResult, sizeof dwResult);
      return 0;
    }
    case arrSettings: return Settings(pbyData, wLength);
    case arrQueryTransport: return QueryTransport(pbyData, wLength);
    case arrCopyElemSettings: return CopyElemSettings(pbyData, wLength);
    case arrNameAndSign: {
      VARIX_ASSERT(oMessage.GetLocalDataLength() == sizeof(SArrNameAndSignRequest));
      SArrNameAndSignRequest tRequest;
      std::memcpy(&tRequest, pbyData, sizeof tRequest);
      // Index 0 is the only one served, and the record's address must not be null because the
      // reply is written through it.
      if (tRequest.m_dwIndex != 0 || !tRequest.m_uRecord) return kiError;
      tRequest.m_dwResult = DWORD(GetStyNameAndSign(*reinterpret_cast<SStyNameAndSign*>(tRequest.m_uRecord)));
      // Only the result word goes back into the block; the signatures have already been written to
      // the caller's record.
      std::memcpy(pbyData, &tRequest.m_dwResult, sizeof tRequest.m_dwResult);
      return 0;
    }
    case arrAutoFill:
    case arrLoopFill:
      // Byte 0 is the switch for both kinds: zero is off, anything else on.
      if (wLength < 1) return kiError;
      if (byKind == arrAutoFill)
        roHandler.Style().SetAutoFill(pbyData[0] != 0);
      else
        roHandler.Style().SetLoopFill(pbyData[0] != 0);
      return 0;
    default: return kiError;
  }
}

// The order matters. The old resource is released first because the fill methods assert that the
// slot is unlocked, and the new one is locked last. If that lock fails, the slot keeps the new
// settings but holds no resource, so callers must not go on to request activation.
template <class F>
BOOL CRealTimeArrCmd::PreparePending(DWORD dwRow, DWORD dwColumn, F fnFill) {
  CStyleExtraData& roPending = m_poHandler->PendingSlot();
  roPending.UnlockRes();
  fnFill(roPending);
  return roPending.LockRes(dwRow, dwColumn);
}

// A failed lock returns before activation is requested. This path returns its result directly,
// where the message kinds write theirs into the block.
int CRealTimeArrCmd::SetStyle(const BYTE* pkbyPerformance) {
  constexpr int knRow = 30, knColumn = 31;
  const BOOL bLocked = PreparePending(pkbyPerformance[knRow], pkbyPerformance[knColumn], [pkbyPerformance](CStyleExtraData& ro) {
    ro.FillFromPerformance(pkbyPerformance);
  });
  if (!bLocked) return 1;
  return m_poHandler->RequestStyleActivation();
}

// Byte 0 selects the query and the answer goes into the same block from byte 1 on. The length
// tests cover the last byte written, so a longer answer needs a larger minimum.
int CRealTimeArrCmd::Query(BYTE* pbyData, WORD wLength) {
  CStyleHandler& roHandler = *m_poHandler;
  CStyle& roStyle = roHandler.Style();
  if (wLength < 1) return kiError;
  switch (pbyData[0]) {
    case 1:
      if (wLength < 2) return kiError;
      pbyData[1] = BYTE(roHandler.GetTransportState());
      return 0;
    case 2:
      if (wLength < 2) return kiError;
      // Byte 1 is the element on entry and its lamp state on return. An element above 14 yields 0,
      // so no range check is needed here.
      pbyData[1] = BYTE(roHandler.ElemView().GetElemState(pbyData[1]));
      return 0;
    case 3: {
      // The reply reaches byte 11: a shorter block would be written past its end.
      if (wLength < 12 || pbyData[1] > kbyMaxElement) return kiError;
      const EStyElemType eElem = EStyElemType(pbyData[1]);
      // The chord is read from bytes 2 to 5 and the duration goes to bytes 6 to 9, both most
      // significant byte first; a duration of 1920 becomes 00 00 07 80.
      PutBigEndian(pbyData + 6, roStyle.GetChoVarDuration(eElem, CChord(GetBigEndian(pbyData + 2))));
      pbyData[10] = BYTE(roHandler.PackedElemSign(eElem));
      pbyData[11] = 1;
      return 0;
    }
    case 4: {
      if (wLength < 3) return kiError;
      // Without a style the answer is 4/4: the second number is the exponent of the denominator,
      // and 2 to the power 2 is 4.
      if (!roStyle.GetResData()) {
        pbyData[1] = 4;
        pbyData[2] = 2;
        return 0;
      }
      const SStyleElement* pktElem = roStyle.GetCurrStyElem();
      if (!pktElem) return kiError;
      pbyData[1] = pktElem->m_byNumerator;
      pbyData[2] = pktElem->m_byDenomExponent;
      return 0;
    }
    case 5: {
      if (wLength < 9) return kiError;
      const SStyleResData* pktHeader = roStyle.GetResData();
      // Bytes 1 to 8 take one value per track, or 4 for each of them when no style resource is
      // there.
      for (int i = 0; i < knTracks; ++i) pbyData[1 + i] = pktHeader ? BYTE(pktHeader->adwTransposeEnable[i]) : 4;
      return 0;
    }
    case 6:
      if (wLength < 2) return kiError;
      pbyData[1] = roStyle.IsAutoFill() ? 1 : 0;
      return 0;
    default: return kiError;
  }
}

int CRealTimeArrCmd::QueryTransport(BYTE* pbyData, WORD wLength) {
  CStyleHandler& roHandler = *m_poHandler;
  if (wLength < 1) return kiError;
  switch (pbyData[0]) {
    case 1: {
      if (wLength < 3) return kiError;
      const DWORD dwBpm = roHandler.GetWheelTempoBpm();
      // Low byte first: 300 BPM is 0x012C and is sent as 0x2C, 0x01.
      pbyData[1] = BYTE(dwBpm);
      pbyData[2] = BYTE(dwBpm >> 8);
      return 0;
    }
    case 2:
    case 3: {
      if (wLength < 4) return kiError;
      // Query 2 looks at the active slot and query 3 at the pending one; the reply has the same
      // layout.
      CStyleExtraData& roSlot = pbyData[0] == 2 ? roHandler.ActiveSlot() : roHandler.PendingSlot();
      BYTE byRow = 0, byColumn = 0;
      const BOOL bHas = roSlot.GetResPosition(byRow, byColumn);
      // Column before row, the reverse of StateReport. With no position to give, both are 0xFF,
      // and so is the status in byte 3.
      pbyData[1] = byColumn;
      pbyData[2] = byRow;
      pbyData[3] = bHas ? 0 : 0xFF;
      return 0;
    }
    case 4:
      if (wLength < 3) return kiError;
      pbyData[1] = BYTE(roHandler.Style().GetReturnVariation());
      pbyData[2] = ElemByte(roHandler.Style());
      return 0;
    default: return kiError;
  }
}

// Byte 0 selects the setting and the bytes after it are its value. Nothing is written back, and
// selectors other than 0, 1 and 5 are errors.
int CRealTimeArrCmd::Settings(const BYTE* pkbyData, WORD wLength) {
  CStyleHandler& roHandler = *m_poHandler;
  if (wLength < 1) return kiError;
  switch (pkbyData[0]) {
    case 0:
      if (wLength < 2) return kiError;
      roHandler.SetProgramInhibit(pkbyData[1] != 0);
      return 0;
    case 1:
      if (wLength < 3) return kiError;
      // A 16-bit number with the low byte first: 0x2C, 0x01 gives 44 + 256 = 300.
      roHandler.SetTempoQuiet(pkbyData[1] + 256u * pkbyData[2]);
      return 0;
    case 5:
      if (wLength < 2) return kiError;
      roHandler.ArrRouter().SetGlueRepitch(pkbyData[1] != 0);
      return 0;
    default: return kiError;
  }
}

// Byte 0 chooses the group of settings, byte 1 the source element and byte 2 the target. Both
// elements are checked before the loop, so a refused request changes no track.
int CRealTimeArrCmd::CopyElemSettings(const BYTE* pkbyData, WORD wLength) {
  if (wLength < 3 || pkbyData[1] > kbyMaxElement || pkbyData[2] > kbyMaxElement) return kiError;
  CStyle& roStyle = m_poHandler->Style();
  const EStyElemType eFrom = EStyElemType(pkbyData[1]), eTo = EStyElemType(pkbyData[2]);
  for (int t = 0; t < knTracks; ++t) {
    switch (pkbyData[0]) {
      case 0:
        roStyle.EditSet_KeyRangeHigh(roStyle.EditGet_KeyRangeHigh(eFrom, t), eTo, t);
        roStyle.EditSet_KeyRangeLow(roStyle.EditGet_KeyRangeLow(eFrom, t), eTo, t);
        break;
      case 1: roStyle.EditSet_Expression(roStyle.EditGet_Expression(eFrom, t), eTo, t); break;
      case 2:
        // Program and both bank bytes go together, because a MIDI program number picks a sound
        // only within its bank.
        roStyle.EditSet_Program(roStyle.EditGet_Program(eFrom, t), eTo, t);
        roStyle.EditSet_SoundBankHigh(roStyle.EditGet_SoundBankHigh(eFrom, t), eTo, t);
        roStyle.EditSet_SoundBankLow(roStyle.EditGet_SoundBankLow(eFrom, t), eTo, t);
        break;
      // An unknown group leaves on the first track with nothing copied, and is answered with 0.
      default: return 0;
    }
  }
  return 0;
}

// WriteSetup must come first: it fills the whole record with the values stored in the active slot,
// and the lines after it replace tempo, variation and element with those now playing.
void CRealTimeArrCmd::ReadBackSetup(BYTE* pbySetup) {
  CStyleHandler& roHandler = *m_poHandler;
  roHandler.ActiveSlot().WriteSetup(pbySetup);
  pbySetup[ArrStyleSetup::knTempo] = BYTE(roHandler.GetWheelTempoBpm());
  pbySetup[ArrStyleSetup::knVariation] = BYTE(roHandler.Style().GetReturnVariation());
  pbySetup[ArrStyleSetup::knElement] = ElemByte(roHandler.Style());
}

// Fills 16 bytes: status, row, column, element, then three 4-byte words. No length comes with the
// address, so the caller must provide all 16.
void CRealTimeArrCmd::StateReport(BYTE* pbyReply) {
  CStyleHandler& roHandler = *m_poHandler;
  BYTE byRow = 0, byColumn = 0;
  const BOOL bHas = roHandler.ActiveSlot().GetResPosition(byRow, byColumn);
  pbyReply[0] = bHas ? 0 : 0xFF;
  pbyReply[1] = byRow;
  pbyReply[2] = byColumn;
  pbyReply[3] = ElemByte(roHandler.Style());
  const CTimeSign oSign = roHandler.Style().GetTimeSign();
  PutWord(pbyReply + 4, oSign.m_byNum);
  // The denominator goes out as an exponent, so 6/8 is reported as 6 and 3.
  PutWord(pbyReply + 8, oSign.m_byDenomExp);
  PutWord(pbyReply + 12, roHandler.IsStyleActive() ? 1 : 0);
}

int CRealTimeArrCmd::GetStyNameAndSign(SStyNameAndSign& rtStyNameAndSign) {
  std::memset(rtStyNameAndSign.sName, 0, sizeof rtStyNameAndSign.sName);
  VARIX_ASSERT(std::strlen(rtStyNameAndSign.sName) < sizeof(rtStyNameAndSign.sName));
  const CStyle& rkoStyle = m_poHandler->Style();
  // Covers elements 0 to 14, which exactly fills abySign; 0xFF marks an element the style does not
  // have.
  for (int i = 0; i <= kbyMaxElement; ++i) {
    const bool bHas = rkoStyle.AvailableStyElemPtr(EStyElemType(i)) != nullptr;
    rtStyNameAndSign.abySign[i] = bHas ? BYTE(m_poHandler->PackedElemSign(i)) : 0xFF;
  }
  return 1;
}
