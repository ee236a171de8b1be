/*
 * Builds a pattern event stream from chained calls and turns it into stored bytes or into the
 * event lists a decoder should produce from them. Each event method checks its values, then keeps
 * one item holding both forms: the payload bytes and the expected event, so a change to one form
 * needs the matching change to the other. Items stay in call order until OrderedItems sorts a copy
 * by tick and appends the end-of-track event. Encode and ExpectedLists both walk that sorted copy,
 * so they agree on the order. Bad input throws std::invalid_argument while the stream is being
 * built, before Encode runs.
 */
#include "stylefix/PatternStream.h"

#include "stylefix/StyleFormat.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace stylefix {

namespace {

void Require(bool bCondition, const char* pkszMethod, const char* pkszText) {
  if (!bCondition) {
    throw std::invalid_argument(std::string(pkszMethod) + " - " + pkszText);
  }
}

bool IsSevenBit(uint8_t byValue) { return byValue < 0x80; }

// Two metas end a stream: the end-of-track type, and an engine meta whose first data byte is
// kEngineMetaEnd. The emptiness test must come before the index, as an engine meta may be added
// without data.
bool IsTerminator(const SExpectedEvent& rkEvent) {
  if (rkEvent.byCode != codeMeta) {
    return false;
  }
  if (rkEvent.byMetaType == kMetaEndOfTrack) {
    return true;
  }
  return rkEvent.byMetaType == kMetaEngine && !rkEvent.abyData.empty() &&
         rkEvent.abyData[0] == kEngineMetaEnd;
}

// Length bytes b1, b2 of a meta or SysEx pack; b2 carries the end-of-pack flag when no data
// byte follows, so that every pack ends on a flagged byte where the layout allows one.
void PutLength(std::vector<uint8_t>& rabyPayload, uint32_t dwLength) {
  // Splits the length into seven-bit halves, high half first: 300 is stored as 2 and 44, since 2 *
  // 128 + 44 = 300. Callers limit the length to kMaxPackLength beforehand, which keeps the high
  // half below 128 and so free of the end flag.
  rabyPayload.push_back(static_cast<uint8_t>(dwLength >> 7));
  uint8_t byLow = static_cast<uint8_t>(dwLength & 0x7F);
  if (dwLength == 0) {
    byLow |= pack::kEndFlag;
  }
  rabyPayload.push_back(byLow);
}

}  // namespace

// Whatever is neither meta nor SysEx counts as Channel, including notes and sounds with a
// duration. ExpectedLists relies on this to decide which events may share a list.
EEventKind SExpectedEvent::Kind() const {
  if (byCode == codeMeta) {
    return EEventKind::Meta;
  }
  if (byCode == codeSysEx) {
    return EEventKind::SysEx;
  }
  return EEventKind::Channel;
}

// Compares every field, also those the event's code does not use. Builders must therefore leave
// unused fields at their defaults, as AddChannel does with byData2 for a program change.
bool SExpectedEvent::operator==(const SExpectedEvent& rkOther) const {
  return byCode == rkOther.byCode && byTrack == rkOther.byTrack && byData1 == rkOther.byData1 &&
         byData2 == rkOther.byData2 && dwDuration == rkOther.dwDuration &&
         byVelocityOff == rkOther.byVelocityOff && byMetaType == rkOther.byMetaType &&
         abyData == rkOther.abyData;
}

void EncodeDuration(uint32_t dwDuration, EDurationForm eForm, uint8_t& rbyHigh, uint8_t& rbyLow) {
  if (eForm == EDurationForm::Auto) {
    // A value too long for the plain form goes to the scaled one and must then be a multiple of
    // 16: 8192 is accepted, while 8200 throws instead of being rounded.
    eForm = dwDuration <= kMaxPlainDuration ? EDurationForm::Plain : EDurationForm::Scaled;
  }
  uint32_t dwStored = dwDuration;
  if (eForm == EDurationForm::Plain) {
    Require(dwDuration <= kMaxPlainDuration, "EncodeDuration", "plain duration above 8191 ticks");
  } else {
    Require(dwDuration % 16 == 0, "EncodeDuration", "scaled duration not a multiple of 16 ticks");
    Require(dwDuration <= kMaxScaledDuration, "EncodeDuration", "duration above 131056 ticks");
    // The largest scaled duration, 131056, divides to 8191 and so leaves bit 13 free for the mark.
    // For example, 8192 ticks become 512, then 8704 with the mark, stored as 68 and 0. Both stored
    // bytes stay below 128, so neither can be taken for the flagged end of the pack.
    dwStored = (dwDuration / 16) | 0x2000;
  }
  rbyHigh = static_cast<uint8_t>(dwStored >> 7);
  rbyLow = static_cast<uint8_t>(dwStored & 0x7F);
}

// Seven bits go into each byte and every byte carries the flag, the last one included. 300 yields
// the groups 44 and 2 in the loop, and the reversed copy puts 2 first. The loop does not run for
// 0, so events on the same tick cost no delta bytes.
std::vector<uint8_t> EncodeDelta(uint32_t dwTicks) {
  std::vector<uint8_t> abyGroups;  // least significant group first
  while (dwTicks != 0) {
    abyGroups.push_back(static_cast<uint8_t>(pack::kEndFlag | (dwTicks & 0x7F)));
    dwTicks >>= 7;
  }
  return std::vector<uint8_t>(abyGroups.rbegin(), abyGroups.rend());
}

CPatternStream::CPatternStream(uint32_t dwLength) : m_dwLength(dwLength) {}

CPatternStream& CPatternStream::Add(SItem&& rtItem) {
  // An event exactly at the pattern length is allowed, which lets a note-off fall on the loop
  // point. Ticks may be added in any order, since sorting waits until OrderedItems.
  Require(rtItem.dwTick <= m_dwLength, "CPatternStream::Add", "event after the pattern length");
  m_atItems.push_back(std::move(rtItem));
  return *this;
}

CPatternStream& CPatternStream::AddChannel(uint32_t dwTick, uint8_t byCode, uint8_t byData1,
                                           uint8_t byData2, uint8_t byTrack, const char* pkszWhat) {
  // The stored bytes use their top bit as the end-of-pack flag, so a data byte above 127 would cut
  // the pack short. pkszWhat puts the public method's name in the error text.
  Require(IsSevenBit(byData1) && IsSevenBit(byData2), pkszWhat, "data byte above 127");
  Require(IsSevenBit(byTrack), pkszWhat, "track above 127");
  SItem tItem;
  tItem.dwTick = dwTick;
  tItem.byCode = byCode;
  tItem.bTracked = true;
  tItem.byTrack = byTrack;
  tItem.tEvent.byCode = byCode;
  tItem.tEvent.byTrack = byTrack;
  tItem.tEvent.byData1 = byData1;
  // These two messages have a single data byte, so the end flag moves onto it. byData2 is neither
  // stored nor expected; Program and ChannelPressure pass 0 just to fill the parameter.
  if (byCode == codePrgChange || byCode == codeChnPressure) {
    tItem.abyPayload = {static_cast<uint8_t>(byData1 | pack::kEndFlag)};
  } else {
    tItem.tEvent.byData2 = byData2;
    tItem.abyPayload = {byData1, static_cast<uint8_t>(byData2 | pack::kEndFlag)};
  }
  return Add(std::move(tItem));
}

CPatternStream& CPatternStream::NoteOn(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity,
                                       uint8_t byTrack) {
  // Velocity 0 would read as a note-off to some receivers; a stored stream never uses it.
  Require(byVelocity >= 1, "CPatternStream::NoteOn", "velocity 0");
  return AddChannel(dwTick, codeNoteOn, byKey, byVelocity, byTrack, "CPatternStream::NoteOn");
}

CPatternStream& CPatternStream::NoteOff(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity,
                                        uint8_t byTrack) {
  return AddChannel(dwTick, codeNoteOff, byKey, byVelocity, byTrack, "CPatternStream::NoteOff");
}

CPatternStream& CPatternStream::Note(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity,
                                     uint32_t dwTicks, uint8_t byTrack) {
  // Testing dwTicks first keeps the subtraction from wrapping below zero, and no sum is formed
  // that could overflow. With a length of 1920, a 40-tick note at 1900 fails because 1900 is above
  // 1880. The check comes before NoteOn so that a note that is too long leaves no note-on without
  // its note-off.
  Require(dwTicks <= m_dwLength && dwTick <= m_dwLength - dwTicks, "CPatternStream::Note",
          "note ends after the pattern length");
  NoteOn(dwTick, byKey, byVelocity, byTrack);
  return NoteOff(dwTick + dwTicks, byKey, 64, byTrack);
}

CPatternStream& CPatternStream::KeyPressure(uint32_t dwTick, uint8_t byKey, uint8_t byValue,
                                            uint8_t byTrack) {
  return AddChannel(dwTick, codeKeyPressure, byKey, byValue, byTrack, "CPatternStream::KeyPressure");
}

CPatternStream& CPatternStream::Control(uint32_t dwTick, uint8_t byController, uint8_t byValue,
                                        uint8_t byTrack) {
  return AddChannel(dwTick, codeCtrlChange, byController, byValue, byTrack,
                    "CPatternStream::Control");
}

CPatternStream& CPatternStream::Program(uint32_t dwTick, uint8_t byProgram, uint8_t byTrack) {
  return AddChannel(dwTick, codePrgChange, byProgram, 0, byTrack, "CPatternStream::Program");
}

CPatternStream& CPatternStream::ChannelPressure(uint32_t dwTick, uint8_t byValue, uint8_t byTrack) {
  return AddChannel(dwTick, codeChnPressure, byValue, 0, byTrack,
                    "CPatternStream::ChannelPressure");
}

CPatternStream& CPatternStream::PitchBend(uint32_t dwTick, uint8_t byLsb, uint8_t byMsb,
                                          uint8_t byTrack) {
  return AddChannel(dwTick, codePitchBend, byLsb, byMsb, byTrack, "CPatternStream::PitchBend");
}

CPatternStream& CPatternStream::ModeMessage(uint32_t dwTick, uint8_t byData1, uint8_t byData2,
                                            uint8_t byTrack) {
  return AddChannel(dwTick, codeModeMsg, byData1, byData2, byTrack, "CPatternStream::ModeMessage");
}

CPatternStream& CPatternStream::SoundOn(uint32_t dwTick, uint8_t byData1, uint8_t byData2,
                                        uint8_t byTrack) {
  return AddChannel(dwTick, codeSoundOn, byData1, byData2, byTrack, "CPatternStream::SoundOn");
}

CPatternStream& CPatternStream::SoundOff(uint32_t dwTick, uint8_t byData1, uint8_t byData2,
                                         uint8_t byTrack) {
  return AddChannel(dwTick, codeSoundOff, byData1, byData2, byTrack, "CPatternStream::SoundOff");
}

// Shared by NoteDur and SoundDur, which differ only in the code and the name in error texts. The
// payload is five bytes: key, velocity, two duration bytes and the release velocity, which alone
// carries the end flag. Add holds only the start tick to the pattern length; the duration itself
// is not compared with it.
CPatternStream& CPatternStream::AddDuration(uint32_t dwTick, uint8_t byCode, uint8_t byKey,
                                            uint8_t byVelocity, uint32_t dwDuration,
                                            uint8_t byVelocityOff, uint8_t byTrack,
                                            EDurationForm eForm) {
  const char* pkszWhat = byCode == codeNote ? "CPatternStream::NoteDur" : "CPatternStream::SoundDur";
  Require(IsSevenBit(byKey), pkszWhat, "key above 127");
  Require(byVelocity >= 1 && IsSevenBit(byVelocity), pkszWhat, "velocity outside 1-127");
  Require(IsSevenBit(byVelocityOff), pkszWhat, "velocity off above 127");
  Require(IsSevenBit(byTrack), pkszWhat, "track above 127");
  uint8_t byHigh = 0;
  uint8_t byLow = 0;
  EncodeDuration(dwDuration, eForm, byHigh, byLow);
  SItem tItem;
  tItem.dwTick = dwTick;
  tItem.byCode = byCode;
  tItem.bTracked = true;
  tItem.byTrack = byTrack;
  tItem.abyPayload = {byKey, byVelocity, byHigh, byLow,
                      static_cast<uint8_t>(byVelocityOff | pack::kEndFlag)};
  tItem.tEvent.byCode = byCode;
  tItem.tEvent.byTrack = byTrack;
  tItem.tEvent.byData1 = byKey;
  tItem.tEvent.byData2 = byVelocity;
  tItem.tEvent.dwDuration = dwDuration;
  tItem.tEvent.byVelocityOff = byVelocityOff;
  return Add(std::move(tItem));
}

CPatternStream& CPatternStream::NoteDur(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity,
                                        uint32_t dwDuration, uint8_t byVelocityOff,
                                        uint8_t byTrack, EDurationForm eForm) {
  return AddDuration(dwTick, codeNote, byKey, byVelocity, dwDuration, byVelocityOff, byTrack, eForm);
}

CPatternStream& CPatternStream::SoundDur(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity,
                                         uint32_t dwDuration, uint8_t byVelocityOff,
                                         uint8_t byTrack, EDurationForm eForm) {
  return AddDuration(dwTick, codeSound, byKey, byVelocity, dwDuration, byVelocityOff, byTrack, eForm);
}

// Payload order is type, two length bytes, data. Unlike the other packs, the data may use all
// eight bits, which Tempo and StartPattern depend on.
CPatternStream& CPatternStream::Meta(uint32_t dwTick, uint8_t byType,
                                     const std::vector<uint8_t>& abyData) {
  Require(IsSevenBit(byType), "CPatternStream::Meta", "meta type above 0x7F");
  Require(abyData.size() <= kMaxPackLength, "CPatternStream::Meta", "data longer than 16383 bytes");
  SItem tItem;
  tItem.dwTick = dwTick;
  tItem.byCode = codeMeta;
  tItem.abyPayload.push_back(byType);
  PutLength(tItem.abyPayload, static_cast<uint32_t>(abyData.size()));
  // Meta data is copied unchanged by the decoder: the pack is delimited by its length only.
  tItem.abyPayload.insert(tItem.abyPayload.end(), abyData.begin(), abyData.end());
  tItem.tEvent.byCode = codeMeta;
  tItem.tEvent.byMetaType = byType;
  tItem.tEvent.abyData = abyData;
  return Add(std::move(tItem));
}

CPatternStream& CPatternStream::SysEx(uint32_t dwTick, uint8_t byPackType,
                                      const std::vector<uint8_t>& abyData) {
  Require(byPackType <= sxEndMsg, "CPatternStream::SysEx", "pack type above 3");
  Require(abyData.size() <= kMaxPackLength, "CPatternStream::SysEx", "data longer than 16383 bytes");
  // Seven-bit data is required here because the last data byte is marked with the end flag, so an
  // earlier byte with its top bit set would look like the end.
  Require(std::all_of(abyData.begin(), abyData.end(), IsSevenBit), "CPatternStream::SysEx",
          "data byte above 127");
  SItem tItem;
  tItem.dwTick = dwTick;
  tItem.byCode = codeSysEx;
  tItem.abyPayload.push_back(byPackType);
  PutLength(tItem.abyPayload, static_cast<uint32_t>(abyData.size()));
  tItem.abyPayload.insert(tItem.abyPayload.end(), abyData.begin(), abyData.end());
  // Without data, PutLength has already flagged the low length byte, so there is nothing left to
  // mark.
  if (!abyData.empty()) {
    tItem.abyPayload.back() |= pack::kEndFlag;
  }
  tItem.tEvent.byCode = codeSysEx;
  // The F0 and F7 bytes are not stored; the pack type implies them. A whole message with data 01
  // 02 is expected as F0 01 02 F7, a start pack as F0 01 02, an end pack as 01 02 F7, and the
  // remaining type as the bare data.
  if (byPackType == sxWholeMsg || byPackType == sxStartMsg) {
    tItem.tEvent.abyData.push_back(0xF0);
  }
  tItem.tEvent.abyData.insert(tItem.tEvent.abyData.end(), abyData.begin(), abyData.end());
  if (byPackType == sxWholeMsg || byPackType == sxEndMsg) {
    tItem.tEvent.abyData.push_back(0xF7);
  }
  return Add(std::move(tItem));
}

CPatternStream& CPatternStream::RawPack(uint32_t dwTick, uint8_t byCode,
                                        const std::vector<uint8_t>& abyPayload) {
  // Codes that have builders of their own are refused, so their payload and expected event cannot
  // get out of step.
  Require(byCode == 11 || (byCode >= 15 && byCode <= codeStopMark), "CPatternStream::RawPack",
          "code carries an event of its own");
  Require(!abyPayload.empty(), "CPatternStream::RawPack", "empty payload (the pack needs a flagged last byte)");
  Require(std::all_of(abyPayload.begin(), abyPayload.end(), IsSevenBit), "CPatternStream::RawPack",
          "payload byte above 127 (it would end the pack early)");
  SItem tItem;
  tItem.dwTick = dwTick;
  tItem.byCode = byCode;
  tItem.abyPayload = abyPayload;
  tItem.abyPayload.back() |= pack::kEndFlag;
  // Undefined codes decode as the null event: engine meta with the single data byte 0.
  tItem.tEvent.byCode = codeMeta;
  tItem.tEvent.byMetaType = kMetaEngine;
  tItem.tEvent.abyData = {0};
  return Add(std::move(tItem));
}

// The offset is split into two full bytes, not seven-bit halves: 0x0180 is stored as 0x01 and
// 0x80.
CPatternStream& CPatternStream::StartPattern(uint32_t dwTick, uint8_t byPattern,
                                             uint16_t wStartOffset) {
  // Start offset stored as a 16-bit value, high byte first.
  return Meta(dwTick, kMetaEngine,
              {kEngineMetaStartPattern, byPattern, static_cast<uint8_t>(wStartOffset >> 8),
               static_cast<uint8_t>(wStartOffset & 0xFF)});
}

CPatternStream& CPatternStream::PausePattern(uint32_t dwTick, uint8_t byPattern) {
  return Meta(dwTick, kMetaEngine, {kEngineMetaPausePattern, byPattern});
}

CPatternStream& CPatternStream::Level(uint32_t dwTick, uint8_t byLevel) {
  return Meta(dwTick, kMetaEngine, {kEngineMetaLevel, byLevel});
}

CPatternStream& CPatternStream::Tempo(uint32_t dwTick, uint32_t dwMicrosPerQuarter) {
  // Three bytes hold the value, highest first: 500000 is 0x07A120 and gives 07, A1, 20. A larger
  // value would lose its top bits in the casts.
  Require(dwMicrosPerQuarter <= 0xFFFFFF, "CPatternStream::Tempo", "tempo above 24 bits");
  return Meta(dwTick, kMetaTempo,
              {static_cast<uint8_t>(dwMicrosPerQuarter >> 16),
               static_cast<uint8_t>((dwMicrosPerQuarter >> 8) & 0xFF),
               static_cast<uint8_t>(dwMicrosPerQuarter & 0xFF)});
}

CPatternStream& CPatternStream::WithoutEndOfTrack() {
  m_bEndOfTrack = false;
  return *this;
}

// Tests the stored code, not the expected event: a RawPack item makes this false although its
// expected event is a meta. An empty stream gives true.
bool CPatternStream::HoldsOnlyMeta() const {
  return std::all_of(m_atItems.begin(), m_atItems.end(),
                     [](const SItem& rkItem) { return rkItem.byCode == codeMeta; });
}

// True only for items from NoteDur and SoundDur; a Note is stored as a separate on and off and
// does not count.
bool CPatternStream::HoldsNoteDurations() const {
  return std::any_of(m_atItems.begin(), m_atItems.end(), [](const SItem& rkItem) {
    return rkItem.byCode == codeNote || rkItem.byCode == codeSound;
  });
}

// Events in stream order: by tick, events of one tick in the order they were added; the
// end-of-track event last, at the pattern length.
std::vector<CPatternStream::SItem> CPatternStream::OrderedItems() const {
  std::vector<SItem> atItems = m_atItems;
  // The sort must be stable. When a key is struck again on the tick where its last note ends, the
  // note-off added first has to stay ahead of the new note-on.
  std::stable_sort(atItems.begin(), atItems.end(),
                   [](const SItem& rkA, const SItem& rkB) { return rkA.dwTick < rkB.dwTick; });
  if (m_bEndOfTrack) {
    // A throwaway stream builds the end event through Meta, so its bytes and expected event are
    // made like those of other metas. It is appended after sorting, which puts it behind events
    // that lie at the pattern length themselves.
    CPatternStream oEnd(m_dwLength);
    oEnd.Meta(m_dwLength, kMetaEndOfTrack, {});
    atItems.push_back(oEnd.m_atItems.front());
  }
  return atItems;
}

std::vector<uint8_t> CPatternStream::Encode() const {
  std::vector<uint8_t> abyStream;
  uint32_t dwPreviousTick = 0;
  uint8_t byRunningTrack = 0;
  for (const SItem& rkItem : OrderedItems()) {
    // Never negative, because the items come sorted by tick.
    const std::vector<uint8_t> abyDelta = EncodeDelta(rkItem.dwTick - dwPreviousTick);
    abyStream.insert(abyStream.end(), abyDelta.begin(), abyDelta.end());
    dwPreviousTick = rkItem.dwTick;
    // The running track starts at 0, so events on track 0 need no track byte until another track
    // has been used. Metas, SysEx and raw packs are untracked and leave the running track as it
    // was.
    const bool bTrackStep = rkItem.bTracked && rkItem.byTrack != byRunningTrack;
    abyStream.push_back(static_cast<uint8_t>(rkItem.byCode | (bTrackStep ? pack::kTrackFollows : 0)));
    if (bTrackStep) {
      // The decoder adds the step modulo 128.
      abyStream.push_back(static_cast<uint8_t>((rkItem.byTrack - byRunningTrack) & 0x7F));
      byRunningTrack = rkItem.byTrack;
    }
    abyStream.insert(abyStream.end(), rkItem.abyPayload.begin(), rkItem.abyPayload.end());
  }
  return abyStream;
}

std::vector<SExpectedList> CPatternStream::ExpectedLists() const {
  std::vector<SExpectedList> atLists;
  uint32_t dwPreviousTick = 0;  // tick of the previous pack as stored
  uint32_t dwDecodedTick = 0;   // tick as the decoder counts it
  bool bHaveList = false;
  for (const SItem& rkItem : OrderedItems()) {
    const uint32_t dwDelta = rkItem.dwTick - dwPreviousTick;
    // Updated before the extension test below, so the delta of a skipped pack is lost to all later
    // ticks. With an extension pack at 100 and a note at 150, the note is expected at tick 50.
    dwPreviousTick = rkItem.dwTick;
    if (rkItem.byCode == codeStopMark) {
      throw std::logic_error("CPatternStream::ExpectedLists - a stop mark has no list sequence");
    }
    if (rkItem.byCode == codeExtension) {
      continue;  // refused by the decoder; its delta is dropped with it
    }
    dwDecodedTick += dwDelta;
    // An event joins the current list only if it has no delta and is of the same kind as that
    // list's first event. A note, a meta and another note on one tick thus give three lists, which
    // keeps the stream order.
    const bool bJoins = bHaveList && dwDelta == 0 &&
                        atLists.back().aEvents.front().Kind() == rkItem.tEvent.Kind();
    if (!bJoins) {
      atLists.push_back(SExpectedList{dwDecodedTick, {}});
      bHaveList = true;
    }
    atLists.back().aEvents.push_back(rkItem.tEvent);
    // The terminator is itself listed before the loop stops. Encode has no such stop and still
    // writes items that follow an engine end event.
    if (IsTerminator(rkItem.tEvent)) {
      break;  // nothing after the end of the stream is read
    }
  }
  return atLists;
}

}  // namespace stylefix
