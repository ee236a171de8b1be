/*
 * Places notes given by bar and tick into one pattern stream per track, then packs the tracks that
 * hold notes into one chord variation of an element. Line, Ramp, Roll and Pulse all end in Hit,
 * which finds the absolute tick through At and writes each key as a note-on and note-off pair. The
 * score must be finished before AddScoredElement, which reads the streams as they stand.
 */
#include "stylefix/ElementScore.h"

#include <stdexcept>

namespace stylefix {

namespace {

EPatKind KindOf(uint8_t byTrack) {
  if (byTrack == trkDrum || byTrack == trkPercussion) return EPatKind::Drum;
  return byTrack == trkBass ? EPatKind::Bass : EPatKind::Accomp;
}

}  // namespace

CTrackScore::CTrackScore(uint8_t byTrack, uint32_t dwMeasure, uint32_t dwBars)
    : m_byTrack(byTrack), m_dwMeasure(dwMeasure), m_oStream(dwMeasure * dwBars) {}

// The check keeps a tick that is too large from landing silently in the next bar. dwBar is not
// checked here; the stream's Note refuses a note that runs past the element's end.
uint32_t CTrackScore::At(uint32_t dwBar, uint32_t dwTick) const {
  if (dwTick >= m_dwMeasure) {
    throw std::invalid_argument("CTrackScore - tick past the end of its bar");
  }
  return dwBar * m_dwMeasure + dwTick;
}

CTrackScore& CTrackScore::Hit(uint32_t dwBar, uint32_t dwTick, const Keys& rkKeys, uint8_t byVelocity,
                              uint32_t dwTicks) {
  for (uint8_t byKey : rkKeys) {
    m_oStream.Note(At(dwBar, dwTick), byKey, byVelocity, dwTicks, m_byTrack);
  }
  m_bHasNotes = m_bHasNotes || !rkKeys.empty();
  return *this;
}

CTrackScore& CTrackScore::Line(uint32_t dwBar, uint32_t dwTick, uint32_t dwStep, const Keys& rkKeys,
                               uint8_t byOnBeat, uint8_t byOffBeat, uint32_t dwTicks) {
  for (size_t u = 0; u < rkKeys.size(); ++u) {
    const uint32_t dwAt = dwTick + static_cast<uint32_t>(u) * dwStep;
    Hit(dwBar, dwAt, {rkKeys[u]}, dwAt % kQuarter == 0 ? byOnBeat : byOffBeat, dwTicks);
  }
  return *this;
}

CTrackScore& CTrackScore::Ramp(uint32_t dwBar, uint32_t dwTick, uint32_t dwStep, const Keys& rkKeys,
                               uint8_t byFirst, uint8_t byLast, uint32_t dwTicks) {
  // Dividing by one less than the key count puts the last key exactly on byLast: 40 to 100 over
  // four keys gives 40, 60, 80, 100. A single key divides by 1 and takes byFirst.
  const int iSteps = rkKeys.size() > 1 ? static_cast<int>(rkKeys.size()) - 1 : 1;
  for (size_t u = 0; u < rkKeys.size(); ++u) {
    const int iVelocity = byFirst + (byLast - byFirst) * static_cast<int>(u) / iSteps;
    Hit(dwBar, dwTick + static_cast<uint32_t>(u) * dwStep, {rkKeys[u]}, static_cast<uint8_t>(iVelocity), dwTicks);
  }
  return *this;
}

CTrackScore& CTrackScore::Roll(uint32_t dwBar, uint32_t dwFrom, uint8_t byKey, uint8_t byFirst, uint8_t byLast) {
  return Ramp(dwBar, dwFrom, kSixteenth, Repeat(byKey, (m_dwMeasure - dwFrom) / kSixteenth), byFirst, byLast, kHatHit);
}

CTrackScore& CTrackScore::Pulse(uint32_t dwBar, uint32_t dwFrom, uint32_t dwTo, uint32_t dwStep, uint8_t byKey,
                                uint8_t byOnBeat, uint8_t byOffBeat, uint32_t dwTicks) {
  // Rounds the count up so that a last partial step still gets its stroke while dwTo stays out: 0
  // to 100 by 40 plays at 0, 40 and 80, but 0 to 80 only at 0 and 40. dwStep must not be 0.
  return Line(dwBar, dwFrom, dwStep, Repeat(byKey, (dwTo - dwFrom + dwStep - 1) / dwStep), byOnBeat, byOffBeat,
              dwTicks);
}

CElementScore::CElementScore(EStyElem eElem, uint8_t byNumerator, uint32_t dwBars)
    : m_eElem(eElem), m_byNumerator(byNumerator), m_dwBars(dwBars) {
  // Added by rising number, since operator[] uses the track number as the index.
  for (uint8_t byTrack = 0; byTrack < kNumTracks; ++byTrack) {
    m_aoTracks.emplace_back(byTrack, Measure(), dwBars);
  }
}

void SetFixtureSounds(SElementDesc& rtElem) {
  for (unsigned uTrack = 0; uTrack < kNumTracks; ++uTrack) {
    rtElem.atTrackPreset[uTrack].byProgram = kaFixtureTrackProgram[uTrack];
    rtElem.atKeyRange[uTrack] = kaFixtureKeyRange[uTrack];
  }
}

void AddScoredElement(CStyleBuilder& rBuilder, const CElementScore& rkScore) {
  const uint32_t dwCMajor = MakeChord(0, 0, 0);
  SChoVarDesc tChoVar;
  for (const CTrackScore& rkTrack : rkScore.Tracks()) {
    if (!rkTrack.HasNotes()) continue;
    const EPatKind eKind = KindOf(rkTrack.Track());
    rBuilder.AddPattern(tChoVar, eKind, rkTrack.Track(), rkTrack.Stream(),
                        eKind == EPatKind::Drum ? kNoChord : dwCMajor);
  }
  const uint32_t dwLength = rkScore.Measure() * rkScore.Bars();
  // Built after the loop because it needs the final pattern count.
  tChoVar.oControl =
      CStyleBuilder::StartAllControlTrack(dwLength, static_cast<unsigned>(tChoVar.atPatterns.size()));
  const uint16_t hChoVar = rBuilder.AddChoVar(std::move(tChoVar));
  SElementDesc& rtElem = rBuilder.Element(rkScore.Elem());
  rtElem.byNumerator = rkScore.Numerator();
  // The denominator as a power of two, 4 here; it must agree with the 2 that Measure() passes to
  // MeasureTicks.
  rtElem.byDenomExp = 2;
  rtElem.ahChoVar[0] = hChoVar;
  SetFixtureSounds(rtElem);
}

Keys Repeat(uint8_t byKey, unsigned uTimes) { return Keys(uTimes, byKey); }

}  // namespace stylefix
