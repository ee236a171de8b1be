// A style element written down as a score: for each of its tracks, the notes bar by bar at
// ticks inside the bar, over a C major chord. AddScoredElement() turns the score into one
// chord variation that plays a pattern on each track with notes, and gives the element the
// fixtures' track sounds and key ranges. The elements a fixture adds beside its first ones are
// written this way (PopElements.cpp, WaltzElements.cpp).
#pragma once

#include "stylefix/FixtureSounds.h"
#include "stylefix/StyleBuilder.h"

#include <array>
#include <vector>

namespace stylefix {

// Key ranges of the tracks in the fixtures' elements: the whole keyboard for drum and
// percussion, the range each chord-following track is voiced in.
constexpr std::array<SKeyRange, kNumTracks> kaFixtureKeyRange = {
    SKeyRange{0, 127}, SKeyRange{0, 127}, SKeyRange{24, 60}, SKeyRange{48, 84},
    SKeyRange{48, 79}, SKeyRange{55, 91}, SKeyRange{52, 84}, SKeyRange{64, 96}};

constexpr uint32_t kQuarter = kTicksPerQuarter;
constexpr uint32_t kEighth = kTicksPerQuarter / 2;
constexpr uint32_t kSixteenth = kTicksPerQuarter / 4;

// How long the scores hold their notes: a little short of the next one.
constexpr uint32_t kHold = kQuarter - 24;      // a quarter
constexpr uint32_t kShortHold = kEighth - 24;  // an eighth
constexpr uint32_t kDrumHit = kEighth / 2;
constexpr uint32_t kHatHit = kSixteenth / 2;   // also a roll's strokes

using Keys = std::vector<uint8_t>;

// The General MIDI drum keys the fixtures play.
namespace drum {
constexpr uint8_t kKick = 36, kSideStick = 37, kSnare = 38, kClosedHat = 42, kPedalHat = 44, kOpenHat = 46;
}  // namespace drum

// Note numbers, C4 = 60.
namespace pitch {
constexpr uint8_t G1 = 31, B1 = 35, C2 = 36, D2 = 38, E2 = 40, F2 = 41, G2 = 43, A2 = 45, B2 = 47, C3 = 48, G3 = 55;
constexpr uint8_t C4 = 60, E4 = 64, G4 = 67, C5 = 72, D5 = 74, E5 = 76, G5 = 79, C6 = 84;
}  // namespace pitch

// The voicings over C: the chords' triad, with the octave on top, and the pad's.
inline const Keys kTriad = {pitch::C4, pitch::E4, pitch::G4};
inline const Keys kFullTriad = {pitch::C4, pitch::E4, pitch::G4, pitch::C5};
inline const Keys kPad = {pitch::G3, pitch::C4, pitch::E4};

// One track's notes in an element. Ticks count from the start of the given bar.
class CTrackScore {
 public:
  CTrackScore(uint8_t byTrack, uint32_t dwMeasure, uint32_t dwBars);

  // The keys struck together, each held dwTicks.
  CTrackScore& Hit(uint32_t dwBar, uint32_t dwTick, const Keys& rkKeys, uint8_t byVelocity, uint32_t dwTicks);
  // The keys one after the other, dwStep apart from dwTick; notes on a beat take byOnBeat,
  // the others byOffBeat.
  CTrackScore& Line(uint32_t dwBar, uint32_t dwTick, uint32_t dwStep, const Keys& rkKeys, uint8_t byOnBeat,
                    uint8_t byOffBeat, uint32_t dwTicks);
  // The same, the velocity rising (or falling) evenly from byFirst to byLast.
  CTrackScore& Ramp(uint32_t dwBar, uint32_t dwTick, uint32_t dwStep, const Keys& rkKeys, uint8_t byFirst,
                    uint8_t byLast, uint32_t dwTicks);
  // Sixteenths of one key from dwFrom to the bar line, the velocity as Ramp (a snare roll).
  CTrackScore& Roll(uint32_t dwBar, uint32_t dwFrom, uint8_t byKey, uint8_t byFirst, uint8_t byLast);
  // One key every dwStep from dwFrom up to (not with) dwTo, as Line.
  CTrackScore& Pulse(uint32_t dwBar, uint32_t dwFrom, uint32_t dwTo, uint32_t dwStep, uint8_t byKey,
                     uint8_t byOnBeat, uint8_t byOffBeat, uint32_t dwTicks);

  uint8_t Track() const { return m_byTrack; }
  bool HasNotes() const { return m_bHasNotes; }
  const CPatternStream& Stream() const { return m_oStream; }

 private:
  uint32_t At(uint32_t dwBar, uint32_t dwTick) const;

  uint8_t m_byTrack;
  uint32_t m_dwMeasure;
  CPatternStream m_oStream;
  bool m_bHasNotes = false;
};

// The tracks of one element, in the order of EStyTrack.
class CElementScore {
 public:
  CElementScore(EStyElem eElem, uint8_t byNumerator, uint32_t dwBars);

  CTrackScore& operator[](EStyTrack eTrack) { return m_aoTracks[eTrack]; }
  const std::vector<CTrackScore>& Tracks() const { return m_aoTracks; }
  EStyElem Elem() const { return m_eElem; }
  uint8_t Numerator() const { return m_byNumerator; }
  uint32_t Bars() const { return m_dwBars; }
  uint32_t Measure() const { return MeasureTicks(m_byNumerator, 2); }

 private:
  EStyElem m_eElem;
  uint8_t m_byNumerator;
  uint32_t m_dwBars;
  std::vector<CTrackScore> m_aoTracks;
};

// Adds the element: its chord variation (every track with notes, all started at tick 0, chord
// tracks written over C major), its meter and, for every track, the fixtures' sound and key
// range.
void AddScoredElement(CStyleBuilder& rBuilder, const CElementScore& rkScore);

// The fixtures' sounds and key ranges on every track of an element.
void SetFixtureSounds(SElementDesc& rtElem);

// A key n times.
Keys Repeat(uint8_t byKey, unsigned uTimes);

// The elements Fixture Pop and Fixture Waltz add beside their first ones (PopElements.cpp,
// WaltzElements.cpp).
void AddPopElements(CStyleBuilder& rBuilder);
void AddWaltzElements(CStyleBuilder& rBuilder);

}  // namespace stylefix
