// Readable description of one pattern event stream and its encoder. Events are given at
// absolute ticks; Encode() writes the stored packs (deltas, running-track steps, payloads
// with their end-of-pack flags) and, unless switched off, the end-of-track meta event at
// the pattern length. ExpectedLists() tells what a correct decoder hands out for the
// stream: the (tick, event list) sequence, each list one tick and one event class.
#pragma once

#include <cstdint>
#include <vector>

namespace stylefix {

// How a note or sound duration is stored: Plain holds 0-8191 ticks as is, Scaled holds
// multiples of 16 up to 131056 with bit 13 set. Auto picks Plain when the value fits.
enum class EDurationForm { Auto, Plain, Scaled };

enum class EEventKind { Channel, Meta, SysEx };

// One event as the decoder builds it.
struct SExpectedEvent {
  uint8_t byCode = 0;          // event code 0-14 (meta 9, SysEx 10)
  uint8_t byTrack = 0;         // running track; channel, note and sound events only
  uint8_t byData1 = 0;         // channel data 1, or key of a note / sound with duration
  uint8_t byData2 = 0;         // channel data 2, or velocity on
  uint32_t dwDuration = 0;     // note / sound with duration, in ticks
  uint8_t byVelocityOff = 0;   // note / sound with duration
  uint8_t byMetaType = 0;      // meta events
  std::vector<uint8_t> abyData;  // meta data, or the SysEx buffer (with the F0 / F7 its pack type adds)

  EEventKind Kind() const;
  bool operator==(const SExpectedEvent& rkOther) const;
  bool operator!=(const SExpectedEvent& rkOther) const { return !(*this == rkOther); }
};

struct SExpectedList {
  uint32_t dwTick = 0;  // from the start of the stream
  std::vector<SExpectedEvent> aEvents;
  bool operator==(const SExpectedList& rkOther) const {
    return dwTick == rkOther.dwTick && aEvents == rkOther.aEvents;
  }
};

class CPatternStream {
 public:
  // dwLength: the pattern length in ticks (its loop length); every event lies at or before it.
  explicit CPatternStream(uint32_t dwLength);

  CPatternStream& NoteOn(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity, uint8_t byTrack = 0);
  CPatternStream& NoteOff(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity = 64, uint8_t byTrack = 0);
  // A note-on at dwTick and its note-off dwTicks later.
  CPatternStream& Note(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity, uint32_t dwTicks,
                       uint8_t byTrack = 0);
  CPatternStream& KeyPressure(uint32_t dwTick, uint8_t byKey, uint8_t byValue, uint8_t byTrack = 0);
  CPatternStream& Control(uint32_t dwTick, uint8_t byController, uint8_t byValue, uint8_t byTrack = 0);
  CPatternStream& Program(uint32_t dwTick, uint8_t byProgram, uint8_t byTrack = 0);
  CPatternStream& ChannelPressure(uint32_t dwTick, uint8_t byValue, uint8_t byTrack = 0);
  CPatternStream& PitchBend(uint32_t dwTick, uint8_t byLsb, uint8_t byMsb, uint8_t byTrack = 0);
  CPatternStream& ModeMessage(uint32_t dwTick, uint8_t byData1, uint8_t byData2, uint8_t byTrack = 0);
  CPatternStream& SoundOn(uint32_t dwTick, uint8_t byData1, uint8_t byData2, uint8_t byTrack = 0);
  CPatternStream& SoundOff(uint32_t dwTick, uint8_t byData1, uint8_t byData2, uint8_t byTrack = 0);
  // Note / sound with duration (codes 7 and 14).
  CPatternStream& NoteDur(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity, uint32_t dwDuration,
                          uint8_t byVelocityOff = 64, uint8_t byTrack = 0,
                          EDurationForm eForm = EDurationForm::Auto);
  CPatternStream& SoundDur(uint32_t dwTick, uint8_t byKey, uint8_t byVelocity, uint32_t dwDuration,
                           uint8_t byVelocityOff = 64, uint8_t byTrack = 0,
                           EDurationForm eForm = EDurationForm::Auto);
  CPatternStream& Meta(uint32_t dwTick, uint8_t byType, const std::vector<uint8_t>& abyData);
  CPatternStream& SysEx(uint32_t dwTick, uint8_t byPackType, const std::vector<uint8_t>& abyData);
  // A pack of a code that carries no event of its own (11, 15-31: null event, extension
  // pack, stop mark); its payload is written with the end-of-pack flag on its last byte.
  CPatternStream& RawPack(uint32_t dwTick, uint8_t byCode, const std::vector<uint8_t>& abyPayload);
  // Control-track helpers of a chord variation (engine meta events).
  CPatternStream& StartPattern(uint32_t dwTick, uint8_t byPattern, uint16_t wStartOffset = 0);
  CPatternStream& PausePattern(uint32_t dwTick, uint8_t byPattern);
  CPatternStream& Level(uint32_t dwTick, uint8_t byLevel);
  CPatternStream& Tempo(uint32_t dwTick, uint32_t dwMicrosPerQuarter);

  // Leaves the end-of-track event out (streams that end otherwise, or run off their end).
  CPatternStream& WithoutEndOfTrack();

  uint32_t Length() const { return m_dwLength; }
  bool HasEndOfTrack() const { return m_bEndOfTrack; }
  bool HoldsOnlyMeta() const;  // what a chord variation's control track may hold
  bool HoldsNoteDurations() const;

  std::vector<uint8_t> Encode() const;
  std::vector<SExpectedList> ExpectedLists() const;

 private:
  struct SItem {
    uint32_t dwTick = 0;
    uint8_t byCode = 0;
    bool bTracked = false;          // channel, note and sound packs follow the running track
    uint8_t byTrack = 0;
    std::vector<uint8_t> abyPayload;  // stored bytes after the header (and track byte)
    SExpectedEvent tEvent;
  };

  CPatternStream& Add(SItem&& rtItem);
  CPatternStream& AddChannel(uint32_t dwTick, uint8_t byCode, uint8_t byData1, uint8_t byData2,
                             uint8_t byTrack, const char* pkszWhat);
  CPatternStream& AddDuration(uint32_t dwTick, uint8_t byCode, uint8_t byKey, uint8_t byVelocity,
                              uint32_t dwDuration, uint8_t byVelocityOff, uint8_t byTrack,
                              EDurationForm eForm);
  std::vector<SItem> OrderedItems() const;

  uint32_t m_dwLength;
  bool m_bEndOfTrack = true;
  std::vector<SItem> m_atItems;
};

// The two stored duration bytes of a note or sound pack (b2, b3).
void EncodeDuration(uint32_t dwDuration, EDurationForm eForm, uint8_t& rbyHigh, uint8_t& rbyLow);
// Delta bytes of a tick count (none for 0).
std::vector<uint8_t> EncodeDelta(uint32_t dwTicks);

}  // namespace stylefix
