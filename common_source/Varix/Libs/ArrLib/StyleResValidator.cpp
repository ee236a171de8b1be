/*
 * Checks the bytes of a style resource and stops at the first broken rule, printing the reason.
 * Run bounds the header and both pools, walks the event stream of each decoder, then each chord
 * variation with its control track and patterns, and last the element records. The order matters:
 * later checks follow handles into pools that earlier ones have bounded, and do not repeat those
 * tests. Positions passed between the methods are offsets from the start of the data, which is
 * read and not changed.
 */
#include "Varix/Libs/ArrLib/StyleResValidator.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Libs/ArrLib/PackReader.h"
#include "Varix/Libs/ArrLib/StyleResData.h"

namespace {

// Class ids of the objects a style holds.
constexpr WORD kwDecProp = 0;
// Stored like the plain decoder, with a four-byte reference chord after the stream.
constexpr WORD kwDecPropChord = 1;
constexpr WORD kwDecProp2 = 9;
// Wraps a kwDecPropChord decoder and adds one byte, the script table id.
constexpr WORD kwDecGtrAdvancer = 15;
constexpr WORD kwPatMappedInstr = 3;
constexpr WORD kwPatBass = 4;
constexpr WORD kwPatAccomp = 5;
constexpr WORD kwPatGuitar = 14;

constexpr BYTE kbyMaxPatterns = 63;
constexpr BYTE kbyMaxSysExPackType = 3;
constexpr BYTE kbyMaxNTT = 3;
constexpr BYTE kbyMaxMetaType = 0x7F;
constexpr BYTE kbyMetaTempo = 0x51;
constexpr BYTE kbyCodeNoteOn = 1;
// Engine meta events of a control track, by first data byte.
constexpr BYTE kbyCtrlLevel = 2;
constexpr BYTE kbyCtrlStartPattern = 3;
constexpr BYTE kbyCtrlPausePattern = 4;

// Selects the rules for a stream: which packs it may hold and where it may end.
enum EStreamKind { streamPattern, streamControl };

// Filled in by ReadPool, which has checked that the block and the table lie inside the data. The
// entries of the table are relative to m_dwBlock, and ObjectAt checks them one by one.
struct SPool {
  DWORD m_dwBlock;  // offset of the object block
  DWORD m_dwBlockSize;
  DWORD m_dwCount;
  DWORD m_dwTable;  // offset of the offset table
  // First offset after the table, where the next pool starts.
  DWORD m_dwEnd;
};

// Filled in by ReadDecoder. The m_dwSize bytes at m_dwAt lie inside the limit given to it, so
// CheckStream can walk them without asking again.
struct SStream {
  DWORD m_dwAt;
  DWORD m_dwSize;
  DWORD m_dwLength;  // the decoder's pattern length in ticks
};

// Holds a plain pointer to the caller's data, which must stay valid while Run works. The checks
// answer false through Refuse, so a caller passes false on without printing again.
class CCheck {
 public:
  CCheck(const BYTE* pbyData, DWORD dwSize) : m_pbyData(pbyData), m_dwSize(dwSize) {}

  bool Run();

 private:
  bool Refuse(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  // The position is compared first, so the subtraction cannot wrap below 0. With a limit of 100, 4
  // bytes at 98 fail because 4 > 2. The byte count has 64 bits so that a product such as count * 4
  // arrives whole.
  bool Fits(DWORD dwAt, uint64_t qwBytes, DWORD dwLimit) const { return dwAt <= dwLimit && qwBytes <= dwLimit - dwAt; }
  // Rounds up to a multiple of four: 4005 becomes 4008, 4008 stays.
  static DWORD Align4(DWORD dwAt) { return (dwAt + 3u) & ~3u; }
  // Copies the bytes because fields may lie on odd offsets, such as the decoder handle after a
  // track byte. The caller checks the bounds first.
  WORD Word(DWORD dwAt) const {
    WORD w;
    std::memcpy(&w, m_pbyData + dwAt, sizeof w);
    return w;
  }
  DWORD Dword(DWORD dwAt) const {
    DWORD dw;
    std::memcpy(&dw, m_pbyData + dwAt, sizeof dw);
    return dw;
  }

  bool ClassIdAt(DWORD dwAt, DWORD dwLimit, WORD& rwClassId, DWORD& rdwBody, const char* pszWhat);
  bool ReadPool(DWORD dwAt, const char* pszName, SPool& rtPool);
  bool ObjectAt(const SPool& rtPool, DWORD dwIndex, DWORD& rdwAt, const char* pszName);
  bool ReadDecoder(DWORD dwAt, DWORD dwLimit, WORD& rwClassId, SStream& rtStream, DWORD& rdwEnd, const char* pszWhat);
  bool CheckStream(const SStream& rtStream, EStreamKind eKind, DWORD dwPatterns, const char* pszWhat);
  bool CheckEnd(const SStream& rtStream, EStreamKind eKind, uint64_t qwTick, const char* pszWhat);
  bool CheckPatternPack(const SPack& rtPack, const char* pszWhat, DWORD dwAt);
  bool CheckControlPack(const SPack& rtPack, DWORD dwPatterns, const char* pszWhat, DWORD dwAt);
  bool CheckDecoderPool(const SPool& rtPool);
  bool CheckVariator(const SPool& rtPool, DWORD dwIndex, const SPool& rtDecoders);
  bool CheckElement(const SStyleElement& rtElem, int nIndex, DWORD dwChoVars);

  const BYTE* m_pbyData;
  DWORD m_dwSize;
};

// Answers false in every case, so a check can return its result directly. Text beyond 255
// characters is cut off.
bool CCheck::Refuse(const char* pszFormat, ...) {
  char szText[256];
  va_list tArgs;
  va_start(tArgs, pszFormat);
  std::vsnprintf(szText, sizeof szText, pszFormat, tArgs);
  va_end(tArgs);
  CSystemApi::Print("CStyleResValidator::Check - %s\n", szText);
  return false;
}

// A class id starts on a multiple of four, and its body follows directly after the two bytes
// without padding. From 4005 the id is read at 4008 and the body starts at 4010.
bool CCheck::ClassIdAt(DWORD dwAt, DWORD dwLimit, WORD& rwClassId, DWORD& rdwBody, const char* pszWhat) {
  const DWORD dwId = Align4(dwAt);
  if (dwAt > dwLimit || !Fits(dwId, 2, dwLimit)) return Refuse("%s: class id truncated at %u", pszWhat, dwAt);
  rwClassId = Word(dwId);
  rdwBody = dwId + 2;
  return true;
}

// Layout: class id, block size, block, object count, padding to four, offset table. A pool at 3984
// has its size at 3986 and its block at 3990. With a block of 100 bytes the count is at 4090 and
// the table at 4096, and three objects end the pool at 4108.
bool CCheck::ReadPool(DWORD dwAt, const char* pszName, SPool& rtPool) {
  WORD wId = 0;
  DWORD dwPos = 0;
  if (!ClassIdAt(dwAt, m_dwSize, wId, dwPos, pszName)) return false;
  if (wId != StyleRes::kwPoolClassId) return Refuse("%s: class id %u, not a pool", pszName, wId);
  if (!Fits(dwPos, 4, m_dwSize)) return Refuse("%s: block size truncated", pszName);
  rtPool.m_dwBlockSize = Dword(dwPos);
  rtPool.m_dwBlock = dwPos + 4;
  if (!Fits(rtPool.m_dwBlock, rtPool.m_dwBlockSize, m_dwSize))
    return Refuse("%s: block of %u bytes truncated", pszName, rtPool.m_dwBlockSize);
  dwPos = rtPool.m_dwBlock + rtPool.m_dwBlockSize;
  if (!Fits(dwPos, 4, m_dwSize)) return Refuse("%s: object count truncated", pszName);
  rtPool.m_dwCount = Dword(dwPos);
  rtPool.m_dwTable = Align4(dwPos + 4);
  // Multiplied in 64 bits: a count of 0x40000000 times 4 would be 0 in 32 bits and pass.
  if (!Fits(rtPool.m_dwTable, static_cast<uint64_t>(rtPool.m_dwCount) * 4, m_dwSize))
    return Refuse("%s: offset table of %u objects truncated", pszName, rtPool.m_dwCount);
  rtPool.m_dwEnd = rtPool.m_dwTable + rtPool.m_dwCount * 4;
  return true;
}

// Objects are read through a view of the block alone, so each must lie inside it.
bool CCheck::ObjectAt(const SPool& rtPool, DWORD dwIndex, DWORD& rdwAt, const char* pszName) {
  // dwIndex must be below m_dwCount, since only that part of the table has been bounded.
  const DWORD dwOffset = Dword(rtPool.m_dwTable + dwIndex * 4);
  if (dwOffset >= rtPool.m_dwBlockSize)
    return Refuse("%s: offset %u of object %u outside the block", pszName, dwOffset, dwIndex);
  rdwAt = rtPool.m_dwBlock + dwOffset;
  return true;
}

// Reads one decoder up to dwLimit and answers its class id, its stream and the offset after it.
// The events themselves are left to CheckStream.
bool CCheck::ReadDecoder(DWORD dwAt, DWORD dwLimit, WORD& rwClassId, SStream& rtStream, DWORD& rdwEnd,
                         const char* pszWhat) {
  DWORD dwPos = 0;
  if (!ClassIdAt(dwAt, dwLimit, rwClassId, dwPos, pszWhat)) return false;
  if (rwClassId == kwDecGtrAdvancer) {
    WORD wInner = 0;
    // The guitar decoder holds a complete inner decoder with its own class id. dwPos goes in as
    // its start and comes back as its end, where the script table id lies. The stream reported is
    // the inner one.
    if (!ReadDecoder(dwPos, dwLimit, wInner, rtStream, dwPos, pszWhat)) return false;
    if (wInner != kwDecPropChord) return Refuse("%s: guitar decoder holds class id %u", pszWhat, wInner);
    if (!Fits(dwPos, 1, dwLimit)) return Refuse("%s: script table id truncated", pszWhat);
    rdwEnd = dwPos + 1;
    return true;
  }
  if (rwClassId != kwDecProp && rwClassId != kwDecProp2 && rwClassId != kwDecPropChord)
    return Refuse("%s: class id %u is not a decoder", pszWhat, rwClassId);
  if (!Fits(dwPos, 8, dwLimit)) return Refuse("%s: decoder body truncated", pszWhat);
  // The body starts with the stream size in bytes and then the length in ticks. The stream follows
  // directly.
  rtStream.m_dwSize = Dword(dwPos);
  const DWORD dwLength = Dword(dwPos + 4);
  rtStream.m_dwLength = dwLength;
  rtStream.m_dwAt = dwPos + 8;
  if (dwLength == 0) return Refuse("%s: length 0", pszWhat);
  if (!Fits(rtStream.m_dwAt, rtStream.m_dwSize, dwLimit))
    return Refuse("%s: stream of %u bytes truncated", pszWhat, rtStream.m_dwSize);
  dwPos = rtStream.m_dwAt + rtStream.m_dwSize;
  if (rwClassId == kwDecPropChord) {
    // The chord follows the stream without padding, so it may lie on any offset.
    if (!Fits(dwPos, 4, dwLimit)) return Refuse("%s: reference chord truncated", pszWhat);
    if (!CChord::IsValidWord(Dword(dwPos))) return Refuse("%s: reference chord 0x%08X", pszWhat, Dword(dwPos));
    dwPos += 4;
  }
  rdwEnd = dwPos;
  return true;
}

// Tests the payload by the form that PayloadOf gives for the pack code. Note packs carry key and
// velocity in the first two bytes, and both must fit the seven-bit MIDI range.
bool CCheck::CheckPatternPack(const SPack& rtPack, const char* pszWhat, DWORD dwAt) {
  const BYTE* pby = rtPack.m_pbyPayload;
  switch (CPackReader::PayloadOf(rtPack.m_byCode)) {
    case payChannel2:
      if (pby[0] >= 0x80) return Refuse("%s: data byte 0x%02X at %u", pszWhat, pby[0], dwAt);
      // A note-on must sound: players trace it and glue notes move it to other keys.
      if (rtPack.m_byCode == kbyCodeNoteOn && (pby[1] & 0x7F) == 0)
        return Refuse("%s: note-on velocity 0 at %u", pszWhat, dwAt);
      return true;
    case payNoteDur:
      if (pby[0] >= 0x80) return Refuse("%s: key 0x%02X at %u", pszWhat, pby[0], dwAt);
      // Unlike the note-on above, the velocity is compared with its top bit included, so 0x80 is
      // refused here rather than masked to 0.
      if (pby[1] == 0 || pby[1] >= 0x80) return Refuse("%s: note velocity %u at %u", pszWhat, pby[1], dwAt);
      return true;
    case payMeta:
      if (pby[0] > kbyMaxMetaType) return Refuse("%s: meta type 0x%02X at %u", pszWhat, pby[0], dwAt);
      return true;
    case paySysEx:
      if (pby[0] > kbyMaxSysExPackType) return Refuse("%s: SysEx pack type %u at %u", pszWhat, pby[0], dwAt);
      return true;
    case payChannel1:
    case payFlagged:
      return true;
  }
  return true;
}

// A control track holds meta events only; its engine events name patterns of its own player.
bool CCheck::CheckControlPack(const SPack& rtPack, DWORD dwPatterns, const char* pszWhat, DWORD dwAt) {
  if (CPackReader::PayloadOf(rtPack.m_byCode) == payFlagged) return true;  // skipped, or the null event
  if (rtPack.m_byCode != CPackReader::kbyCodeMeta) return Refuse("%s: pack code %u at %u", pszWhat, rtPack.m_byCode, dwAt);
  const BYTE* pby = rtPack.m_pbyPayload;
  const BYTE* pbyData = pby + CPackReader::kbyMetaDataOffset;
  const DWORD dwLength = rtPack.m_dwDataLength;
  if (pby[0] > kbyMaxMetaType) return Refuse("%s: meta type 0x%02X at %u", pszWhat, pby[0], dwAt);
  if (pby[0] == kbyMetaTempo) {
    // A MIDI tempo event holds three bytes of microseconds per quarter. Zero would make a quarter
    // last no time.
    if (dwLength < 3 || (pbyData[0] | pbyData[1] | pbyData[2]) == 0) return Refuse("%s: tempo event at %u", pszWhat, dwAt);
    return true;
  }
  // Other meta events and engine events without data need no further checks.
  if (pby[0] != CPackReader::kbyMetaEngine || dwLength == 0) return true;
  const BYTE byKind = pbyData[0];
  // The lengths count the kind byte: 4 for a pattern start, 2 for a pause or level, 1 for any
  // other kind. This test comes first so that pbyData[1] exists when the pattern number is read
  // below.
  const DWORD dwNeeded = byKind == kbyCtrlStartPattern ? 4 : (byKind == kbyCtrlPausePattern || byKind == kbyCtrlLevel) ? 2 : 1;
  if (dwLength < dwNeeded) return Refuse("%s: control event %u of %u bytes at %u", pszWhat, byKind, dwLength, dwAt);
  // Pattern numbers start at 0, so a chord variation with 3 patterns accepts 0 to 2 and one
  // without patterns accepts none.
  if ((byKind == kbyCtrlStartPattern || byKind == kbyCtrlPausePattern) && pbyData[1] >= dwPatterns)
    return Refuse("%s: pattern %u of %u at %u", pszWhat, pbyData[1], dwPatterns, dwAt);
  return true;
}

// Where a stream ends: a pattern loops there, a chord variation ends there. A pattern that
// ends at tick 0 would loop without time passing; a control track that ends before the
// chord variation's length would end it before its time, at tick 0 for ever.
bool CCheck::CheckEnd(const SStream& rtStream, EStreamKind eKind, uint64_t qwTick, const char* pszWhat) {
  if (rtStream.m_dwSize == 0) return true;  // nothing to play: the players skip it
  // With a length of 1920, a control track ending at 1919 is refused and one ending at 1920 or
  // later passes. A pattern stream is not compared with its length.
  if (eKind == streamControl && qwTick < rtStream.m_dwLength)
    return Refuse("%s: control track ends at tick %llu before its length %u", pszWhat,
                  static_cast<unsigned long long>(qwTick), rtStream.m_dwLength);
  if (qwTick == 0) return Refuse("%s: stream ends at tick 0", pszWhat);
  return true;
}

// Walks the packs from the first byte until the bytes run out, a terminating pack comes or a rule
// is broken. Both regular ends go through CheckEnd with the ticks summed so far.
bool CCheck::CheckStream(const SStream& rtStream, EStreamKind eKind, DWORD dwPatterns, const char* pszWhat) {
  const BYTE* pbyCursor = m_pbyData + rtStream.m_dwAt;
  const BYTE* const pbyEnd = pbyCursor + rtStream.m_dwSize;
  // A sum of many 32-bit deltas can pass 32 bits. If it wrapped, a long stream could seem to end
  // early or at tick 0.
  uint64_t qwTick = 0;
  for (;;) {
    SPack tPack;
    const DWORD dwAt = static_cast<DWORD>(pbyCursor - m_pbyData);
    switch (CPackReader::Read(pbyCursor, pbyEnd, tPack)) {
      case packNone: return CheckEnd(rtStream, eKind, qwTick, pszWhat);  // the decoder supplies the end
      case packTruncated: return Refuse("%s: pack at %u truncated", pszWhat, dwAt);
      case packBadDelta: return Refuse("%s: delta at %u too large", pszWhat, dwAt);
      case packOk: break;
    }
    // The delta is added before the pack is looked at, so the time before a terminating pack
    // counts towards the end tick.
    qwTick += tPack.m_dwDelta;
    if (tPack.m_byCode == CPackReader::kbyCodeStopMark) return Refuse("%s: stop mark at %u", pszWhat, dwAt);
    const bool bOk = eKind == streamControl ? CheckControlPack(tPack, dwPatterns, pszWhat, dwAt)
                                            : CheckPatternPack(tPack, pszWhat, dwAt);
    if (!bOk) return false;
    if (CPackReader::IsTerminating(tPack)) return CheckEnd(rtStream, eKind, qwTick, pszWhat);  // nothing after it is read
    pbyCursor = tPack.m_pbyNext;
  }
}

bool CCheck::CheckDecoderPool(const SPool& rtPool) {
  char szWhat[48];
  for (DWORD dwIndex = 0; dwIndex < rtPool.m_dwCount; ++dwIndex) {
    std::snprintf(szWhat, sizeof szWhat, "decoder %u", dwIndex);
    DWORD dwAt = 0, dwEnd = 0;
    WORD wClassId = 0;
    SStream tStream{0, 0, 0};
    // The order of the three calls matters: each one uses what the one before it filled in. The
    // limit is the end of the block, so an object cannot run into the object count or the table.
    // Pattern streams ignore the pattern count, hence the 0.
    if (!ObjectAt(rtPool, dwIndex, dwAt, "decoder pool") ||
        !ReadDecoder(dwAt, rtPool.m_dwBlock + rtPool.m_dwBlockSize, wClassId, tStream, dwEnd, szWhat) ||
        !CheckStream(tStream, streamPattern, 0, szWhat))
      return false;
  }
  return true;
}

// Players that transform to the chord need a decoder with a reference chord; the guitar
// player needs the guitar decoder.
bool DecoderFitsPattern(WORD wPattern, WORD wDecoder) {
  if (wPattern == kwPatGuitar) return wDecoder == kwDecGtrAdvancer;
  if (wPattern == kwPatBass || wPattern == kwPatAccomp) return wDecoder == kwDecPropChord || wDecoder == kwDecGtrAdvancer;
  return true;
}

// Layout: class id, control decoder, pattern count, then per pattern an aligned class id, a track
// byte and a two-byte decoder handle. With a pattern's id at 4000, the track is at 4002 and the
// handle at 4003, and the next id is looked for from 4005 and found at 4008.
bool CCheck::CheckVariator(const SPool& rtPool, DWORD dwIndex, const SPool& rtDecoders) {
  char szWhat[48];
  std::snprintf(szWhat, sizeof szWhat, "chord variation %u", dwIndex);
  const DWORD dwLimit = rtPool.m_dwBlock + rtPool.m_dwBlockSize;
  DWORD dwAt = 0, dwPos = 0;
  WORD wClassId = 0;
  if (!ObjectAt(rtPool, dwIndex, dwAt, "chord-variation pool") || !ClassIdAt(dwAt, dwLimit, wClassId, dwPos, szWhat))
    return false;
  if (wClassId != StyleRes::kwVariatorClassId) return Refuse("%s: class id %u", szWhat, wClassId);
  SStream tControl{0, 0, 0};
  if (!ReadDecoder(dwPos, dwLimit, wClassId, tControl, dwPos, szWhat)) return false;
  // wClassId now holds the id of the control decoder. Only the plain decoder will do: one with a
  // reference chord or the guitar wrapper is refused.
  if (wClassId != kwDecProp) return Refuse("%s: control track of class id %u", szWhat, wClassId);
  if (!Fits(dwPos, 1, dwLimit)) return Refuse("%s: pattern count truncated", szWhat);
  const BYTE byPatterns = m_pbyData[dwPos++];
  if (byPatterns > kbyMaxPatterns) return Refuse("%s: %u patterns", szWhat, byPatterns);
  // Waits until the pattern count is known, because start and pause events are checked against it.
  if (!CheckStream(tControl, streamControl, byPatterns, szWhat)) return false;
  for (BYTE byPattern = 0; byPattern < byPatterns; ++byPattern) {
    if (!ClassIdAt(dwPos, dwLimit, wClassId, dwPos, szWhat)) return false;
    if (wClassId != kwPatMappedInstr && wClassId != kwPatBass && wClassId != kwPatAccomp && wClassId != kwPatGuitar)
      return Refuse("%s: pattern %u of class id %u", szWhat, byPattern, wClassId);
    if (!Fits(dwPos, 3, dwLimit)) return Refuse("%s: pattern %u truncated", szWhat, byPattern);
    const BYTE byTrack = m_pbyData[dwPos];
    const WORD hDecoder = Word(dwPos + 1);
    dwPos += 3;
    if (byTrack >= SStyleElement::knTracks) return Refuse("%s: pattern %u on track %u", szWhat, byPattern, byTrack);
    // Must come before the table lookup below, which reads the entry of hDecoder without a bounds
    // check of its own.
    if (hDecoder >= rtDecoders.m_dwCount) return Refuse("%s: pattern %u decoder handle %u", szWhat, byPattern, hDecoder);
    // The decoder pool was checked first, so the decoder's class id lies inside its block.
    DWORD dwBody = 0;
    WORD wDecoderId = 0;
    ClassIdAt(rtDecoders.m_dwBlock + Dword(rtDecoders.m_dwTable + hDecoder * 4), m_dwSize, wDecoderId, dwBody, szWhat);
    if (!DecoderFitsPattern(wClassId, wDecoderId))
      return Refuse("%s: pattern %u of class id %u with decoder class id %u", szWhat, byPattern, wClassId, wDecoderId);
  }
  return true;
}

// An absent element passes whatever its other fields hold. A present one must carry its own index
// as its type.
bool CCheck::CheckElement(const SStyleElement& rtElem, int nIndex, DWORD dwChoVars) {
  if (!rtElem.IsPresent()) return true;
  if (rtElem.m_byType != nIndex) return Refuse("element %d: type %u", nIndex, rtElem.m_byType);
  if (rtElem.m_byNumerator == 0 || rtElem.m_byDenomExponent > SStyleElement::kbyMaxDenomExponent)
    return Refuse("element %d: time signature %u/2^%u", nIndex, rtElem.m_byNumerator, rtElem.m_byDenomExponent);
  for (int n = 0; n < SStyleElement::knChoVars; ++n) {
    const WORD h = rtElem.ahChoVar[n];
    // An unused place may hold kwNoHandle. Whether a chord type needs that place is settled in the
    // next loop.
    if (h != StyleRes::kwNoHandle && h >= dwChoVars) return Refuse("element %d: chord-variation handle %u", nIndex, h);
  }
  for (int n = 0; n < SStyleElement::knChordTypes; ++n) {
    const BYTE byEntry = rtElem.abyChordTable[n];
    // A chord type leads to a table entry, and the entry to a handle. If chord type 5 has entry 2,
    // ahChoVar[2] must hold a real handle. The entry is checked before it is used as an index.
    if (byEntry >= SStyleElement::knChoVars) return Refuse("element %d: chord table entry %d is %u", nIndex, n, byEntry);
    if (rtElem.ahChoVar[byEntry] == StyleRes::kwNoHandle)
      return Refuse("element %d: chord type %d has no chord variation", nIndex, n);
  }
  for (int n = 0; n < SStyleElement::knTracks; ++n)
    if (rtElem.aeNTT[n] > kbyMaxNTT) return Refuse("element %d: NTT %u on track %d", nIndex, rtElem.aeNTT[n], n);
  return true;
}

bool CCheck::Run() {
  if (m_pbyData == nullptr) return Refuse("no data");
  if (reinterpret_cast<uintptr_t>(m_pbyData) & 3u) return Refuse("data not on a 4-byte boundary");
  // With 3984 bytes or more, the class id read next and the header copied further down lie inside
  // the data.
  if (m_dwSize < StyleRes::kdwDecoderPoolOffset) return Refuse("header truncated: %u bytes", m_dwSize);
  if (Word(0) != StyleRes::kwStyleClassId) return Refuse("class id %u, not a style", Word(0));
  SPool tDecoders, tChoVars;
  // The second pool starts where the first one ends, so its position is known only after the first
  // has been read. The decoders are checked before the chord variations that refer to them.
  if (!ReadPool(StyleRes::kdwDecoderPoolOffset, "decoder pool", tDecoders) ||
      !ReadPool(tDecoders.m_dwEnd, "chord-variation pool", tChoVars) || !CheckDecoderPool(tDecoders))
    return false;
  for (DWORD dwIndex = 0; dwIndex < tChoVars.m_dwCount; ++dwIndex)
    if (!CheckVariator(tChoVars, dwIndex, tDecoders)) return false;
  SStyleResData tHeader;
  // The elements are checked in a copy. This comes last because their handles are compared with
  // the number of chord variations.
  std::memcpy(&tHeader, m_pbyData + StyleRes::kdwHeaderOffset, sizeof tHeader);
  // Every style plays variation 1 when nothing else is asked for.
  if (!tHeader.atStyElems[0].IsPresent()) return Refuse("element 0 absent");
  for (int n = 0; n < SStyleResData::knElements; ++n)
    if (!CheckElement(tHeader.atStyElems[n], n, tChoVars.m_dwCount)) return false;
  return true;
}

}  // namespace

// The checker lives for this one call and keeps nothing between calls.
bool CStyleResValidator::Check(const BYTE* pbyData, DWORD dwSize) { return CCheck(pbyData, dwSize).Run(); }
