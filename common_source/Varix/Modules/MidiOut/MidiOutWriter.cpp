/*
 * Builds the byte stream for a MIDI transmit driver: channel events with their copies for other
 * channels, system-exclusive parts and the panic reset. m_aachDup records which channel is copied
 * to which, and m_awDupTargets holds the same as one bit mask per source, so each change to a row
 * must be followed by UpdateTargets. While a SysEx stream is open, m_nSysExOwner holds its sender
 * and channel events are refused, which keeps them out of the stream. A message that does not fit
 * the driver's free space is dropped whole rather than cut.
 */
#include "Varix/Modules/MidiOut/MidiOutWriter.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// Message lengths with the status byte, indexed by event code.
constexpr BYTE kabyLength[7] = {3, 3, 3, 3, 2, 2, 3};
constexpr BYTE kbyRepitchController = 85;

// The controllers the panic reset sends after "all sound off" (123, 0), by running status.
constexpr BYTE kabyPanicControllers[][2] = {
    {120, 0},  {121, 0},   {1, 0},     {5, 0},    {64, 0},  {65, 0},    {66, 0},    {67, 0},  {71, 64},
    {72, 64},  {73, 64},   {74, 64},   {75, 64},  {76, 64}, {77, 64},   {78, 64},   {101, 127}, {100, 127},
    {101, 0},  {100, 0},   {6, 2},     {38, 0},   {101, 0}, {100, 1},   {6, 64},    {38, 0},  {101, 0},
    {100, 2},  {6, 64},    {38, 0},    {101, 0},  {100, 5}, {6, 0},     {38, 64},   {101, 127}, {100, 127}};

bool IsStatus(BYTE by) { return by >= 0x80; }
bool IsChannel(BYTE by) { return by < 16; }
}  // namespace

int CMidiOutWriter::DuplicateEvents(BYTE bySource, BYTE byChannel, BYTE byOn) {
  // Source 255 clears all duplicates; the other two arguments are then ignored.
  if (bySource == 255) {
    ResetDuplicates();
    return 1;
  }
  if (!IsChannel(bySource) || !IsChannel(byChannel)) return 0;
  const BYTE i = bySource, j = byChannel;
  VARIX_ASSERT(i != j);
  // Any value but 1 switches the copy off.
  m_aachDup[i][j] = byOn == 1 ? 1 : 0;
  UpdateTargets(i);
  return 1;
}

int CMidiOutWriter::MoveDuplicate(BYTE byFrom, BYTE byTo) {
  if (!IsChannel(byFrom) || !IsChannel(byTo)) return 0;
  const BYTE i = byFrom, j = byTo;
  VARIX_ASSERT(i != j);
  // The targets of row i replace those of row j, and row i is left empty: with 2 copied to 5 and
  // 7, a move to 3 leaves 3 copied to 5 and 7 and 2 to none. Row j's entry for i itself is not
  // touched.
  for (int k = 0; k < 16; ++k) {
    if (k == i) continue;
    m_aachDup[j][k] = m_aachDup[i][k];
    m_aachDup[i][k] = 0;
  }
  UpdateTargets(i);
  UpdateTargets(j);
  return 1;
}

void CMidiOutWriter::ResetDuplicates() {
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) m_aachDup[i][j] = i == j ? int8_t(-1) : int8_t(0);  // 255 on the diagonal
  for (BYTE i = 0; i < 16; ++i) UpdateTargets(i);
}

void CMidiOutWriter::UpdateTargets(BYTE bySource) {
  // Copies to 5 and 7 give 0x00A0. The diagonal is skipped whatever it holds, so a channel is not
  // its own duplicate.
  uint16_t wTargets = 0;
  for (BYTE i = 0; i < 16; ++i)
    if (i != bySource && m_aachDup[bySource][i] > 0) wTargets = uint16_t(wTargets | 1u << i);
  m_awDupTargets[bySource] = wTargets;
}

// Writes the event's bytes to pbyOut, which must have room for kiMaxEventBytes, and returns their
// number. Each message carries its own status byte, without running status, because
// WriteChannelEvents puts another channel into every status byte for the duplicates.
int CMidiOutWriter::Encode(const CEvent& rkoEvent, BYTE* pbyOut) {
  const BYTE byCode = rkoEvent.GetCode();
  const BYTE t = BYTE(rkoEvent.GetTrack() & 0x0F);
  const BYTE by1 = rkoEvent.GetData1(), by2 = rkoEvent.GetData2();
  int iLen = 0;
  auto Put3 = [&](BYTE byStatus, BYTE byA, BYTE byB) {
    pbyOut[iLen++] = byStatus;
    pbyOut[iLen++] = byA;
    pbyOut[iLen++] = byB;
  };
  switch (byCode) {
    case EVSC_MODE_MSG: Put3(BYTE(0xB0 + t), by1, by2); break;
    case EVSC_SOUNDOFF: Put3(BYTE(0x80 + t), by1, by2); break;
    case EVSC_SOUNDON: Put3(BYTE(0x90 + t), by1, by2); break;
    case EVSC_NOTE_REPITCH:
      // Twelve bytes in fixed order: the controller at 1, note-off for the old key, note-on for
      // the new one, the controller back at 0.
      Put3(BYTE(0xB0 + t), kbyRepitchController, 1);
      Put3(BYTE(0x80 + t), rkoEvent.GetKeyToRepitch(), 64);
      Put3(BYTE(0x90 + t), by1, by2);
      Put3(BYTE(0xB0 + t), kbyRepitchController, 0);
      break;
    default:
      VARIX_ASSERT(byCode <= EVSC_PITCH_B_CHANGE);
      // Code 3 on track 2 gives 0x80 + 48 + 2 = 0xB2.
      pbyOut[iLen++] = BYTE(0x80 + 16 * byCode + t);
      pbyOut[iLen++] = by1;
      if (kabyLength[byCode] == 3) pbyOut[iLen++] = by2;
      break;
  }
  VARIX_ASSERT(iLen <= kiMaxEventBytes);
  return iLen;
}

bool CMidiOutWriter::WriteChannelEvents(const CLinkedEvent* pkoList, const CMidiEventFilter& rkoFilter) {
  if (m_nSysExOwner != kiNoOwner) {
    CSystemApi::Print("CMidiOutRouter: Channel messages interleaved in sysex transmission are not allowed!\n");
    return false;
  }
  // Without a driver nothing is written; the result just tells whether some event would have
  // passed the filter.
  if (!m_poDriver) {
    for (const CLinkedEvent* po = pkoList; po; po = po->Next()) {
      VARIX_ASSERT(po->GetClass() == EC_CHMSG);
      if (!rkoFilter.IsFiltered(po->GetCode(), po->GetData1())) return true;
    }
    return false;
  }
  // The messages gather in a batch that goes to the driver in one write. Each still goes
  // whole or not at all, as a write of its own would: one that the driver's room, less what
  // the batch holds, does not take is decided on the room after the batch has been written.
  BYTE abyBatch[kiBatchBytes];
  int nBatched = 0;
  int nRoom = m_poDriver->GetAvailableSpace();
  auto Flush = [&] {
    if (nBatched > 0) m_poDriver->Write(abyBatch, nBatched);
    nBatched = 0;
    // The write used up room and the driver may have sent bytes meanwhile, so the space is asked
    // for again.
    nRoom = m_poDriver->GetAvailableSpace();
  };
  // Where the next message is built.
  auto Reserve = [&]() -> BYTE* {
    // Leaves at least kiMaxEventBytes behind the returned pointer, so an event can be built there
    // before its length is known.
    if (nBatched > kiBatchBytes - kiMaxEventBytes) Flush();
    return abyBatch + nBatched;
  };
  auto Commit = [&](int nLen) {
    // With room for 10 and 9 bytes in the batch, a 3-byte message does not fit. The 9 are written,
    // and the message starts the next batch if the new room is 3 or more.
    if (nLen <= nRoom - nBatched) {
      nBatched += nLen;
      return;
    }
    // Set aside first, since it moves to the front of the batch and may overlap its old place
    // there, which memcpy does not allow.
    BYTE abyMsg[kiMaxEventBytes];
    std::memcpy(abyMsg, abyBatch + nBatched, size_t(nLen));
    Flush();
    if (nLen > nRoom) return;  // dropped
    std::memcpy(abyBatch, abyMsg, size_t(nLen));
    nBatched = nLen;
  };
  bool bWritten = false;
  BYTE abyBytes[kiMaxEventBytes];
  for (const CLinkedEvent* po = pkoList; po; po = po->Next()) {
    VARIX_ASSERT(po->GetClass() == EC_CHMSG);
    const DWORD dwMsg = po->GetChnMsg();
    // The word holds code, track, first and second data byte from the lowest byte up: 0x403C0201
    // is code 1, track 2, key 0x3C, velocity 0x40, sent as 92 3C 40.
    const BYTE byCode = BYTE(dwMsg), by1 = BYTE(dwMsg >> 16);
    if (rkoFilter.IsFiltered(byCode, by1)) continue;
    // Set once an event passes the filter, even if it is then dropped for lack of room.
    bWritten = true;
    const BYTE t = BYTE((dwMsg >> 8) & 0x0F);
    unsigned uTargets = m_awDupTargets[t];
    if (uTargets == 0) {
      BYTE* pby = Reserve();
      if (byCode > EVSC_PITCH_B_CHANGE) {
        Commit(Encode(*po, pby));
        continue;
      }
      // The plain channel messages in place (a reserve always has room for three bytes).
      pby[0] = BYTE(0x80 + 16 * byCode + t);
      pby[1] = by1;
      // Written for two-byte messages too, but Commit does not count it there, so the next message
      // overwrites it.
      pby[2] = BYTE(dwMsg >> 24);
      Commit(kabyLength[byCode]);
      continue;
    }
    // The duplicates first, each with its channel in every status byte, then the bytes as built.
    const int iLen = Encode(*po, abyBytes);
    // Each pass clears the lowest set bit: 0x00A0 gives channel 5, then 7.
    for (; uTargets != 0; uTargets &= uTargets - 1) {
      const BYTE i = BYTE(__builtin_ctz(uTargets));
      BYTE* pbyDup = Reserve();
      // For channel 5, status 0x92 becomes 0x95; data bytes stay as they are.
      for (int k = 0; k < iLen; ++k) pbyDup[k] = IsStatus(abyBytes[k]) ? BYTE((abyBytes[k] & 0xF0) | i) : abyBytes[k];
      Commit(iLen);
    }
    std::memcpy(Reserve(), abyBytes, size_t(iLen));
    Commit(iLen);
  }
  if (nBatched > 0) m_poDriver->Write(abyBatch, nBatched);
  return bWritten;
}

// Sorts a part by its first and last byte into complete message, first, middle or last part. Only
// a sender that opened a stream may continue or end it.
bool CMidiOutWriter::WriteSysEx(const CEvent& rkoEvent, int nSender) {
  const BYTE* pkbyData = rkoEvent.GetSysExData();
  const int iLength = rkoEvent.GetSysExLength();
  const bool bStarts = iLength > 0 && pkbyData[0] == 0xF0;
  const bool bEnds = iLength > 0 && pkbyData[iLength - 1] == 0xF7;
  const bool bRunning = m_nSysExOwner != kiNoOwner;
  if (nSender < 0) {
    CSystemApi::Print("CMidiOutRouter: SysEx without a sender not allowed!\n");
    return false;
  }
  if (bStarts && bEnds) {
    // This holds for the owner of the running stream as well.
    if (bRunning) {
      CSystemApi::Print("CMidiOutRouter: full SysEx message interleaved in running stream not allowed!\n");
      return false;
    }
  } else if (bStarts) {
    // The owner's own new first part ends a stream it never finished.
    if (bRunning && m_nSysExOwner != nSender) {
      CSystemApi::Print("CMidiOutRouter: begin of SysEx stream while another stream is running!\n");
      return false;
    }
    // A first part that does not fit opens no stream: its later parts are refused rather
    // than sent without their start.
    if (!WriteWhole(pkbyData, iLength)) {
      m_nSysExOwner = kiNoOwner;
      return false;
    }
    m_nSysExOwner = nSender;
    return true;
  } else if (bEnds) {
    if (!bRunning || m_nSysExOwner != nSender) {
      CSystemApi::Print("CMidiOutRouter: mismatched end of SysEx running stream!\n");
      return false;
    }
    // Released before the write, so that a last part that does not fit still ends the stream and
    // channel events are accepted again.
    m_nSysExOwner = kiNoOwner;
  } else if (!bRunning || m_nSysExOwner != nSender) {
    CSystemApi::Print("CMidiOutRouter: mismatched continuation of SysEx running stream!\n");
    return false;
  }
  // The result is not passed on: true here means that the part was in order, not that the driver
  // had room for it.
  WriteWhole(pkbyData, iLength);
  return true;
}

int CMidiOutWriter::PanicReset() {
  if (!m_poDriver) return 0;
  // Key 0 goes with the status byte, the other 127 as pairs under running status: 257 bytes a
  // channel.
  BYTE abyNotes[3 + 2 * 127];
  BYTE abyCtrls[3 + 2 * (sizeof kabyPanicControllers / 2)];
  for (BYTE c = 0; c < 16; ++c) {
    int n = 0;
    abyNotes[n++] = BYTE(0x80 + c);
    abyNotes[n++] = 0;
    abyNotes[n++] = 64;
    for (BYTE k = 1; k < 128; ++k) {
      abyNotes[n++] = k;
      abyNotes[n++] = 64;
    }
    // Notes and controllers are separate writes, so one can be dropped for lack of room while the
    // other goes out. The method returns 1 in either case.
    WriteWhole(abyNotes, n);
    n = 0;
    abyCtrls[n++] = BYTE(0xB0 + c);
    abyCtrls[n++] = 123;
    abyCtrls[n++] = 0;
    for (const auto& ro : kabyPanicControllers) {
      abyCtrls[n++] = ro[0];
      abyCtrls[n++] = ro[1];
    }
    WriteWhole(abyCtrls, n);
  }
  return 1;
}

bool CMidiOutWriter::WriteWhole(const BYTE* pkbyBytes, int nCount) {
  // The space is checked beforehand, so that a message which does not fit is not begun. An empty
  // one counts as not written.
  if (!m_poDriver || nCount <= 0 || m_poDriver->GetAvailableSpace() < nCount) return false;
  return m_poDriver->Write(pkbyBytes, nCount) == nCount;
}
