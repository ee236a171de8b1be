// Guitar engine: strings and sounds on the router track, chords and voicing, scripts in
// time (waits, string sets, damping, late starts), expiry of ringing strings and squeaks.
#include "Varix/Libs/ArrLib/GtrEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/SeqBase/Tempo.h"
#include "Varix/Libs/ArrLib/GtrRandom.h"
#include "support/DiagnosticCapture.h"
#include "support/Seq/FakeTimerEngine.h"
#include "support/TrackTestKit.h"

using namespace seqtest;
using namespace tracktest;

namespace {

// The same number goes to the owner's track and to the note events the squeak tests append as
// coming events, so both belong to one track.
constexpr BYTE kTrack = 3;
// Ticks of 30 s at the lowest tempo (40 BPM): 30000 * 65536 / 256000.
constexpr TTICK kRingTicks = 7680;

// The root is passed twice, as the second and third constructor arguments, so expected chords must
// carry it in both places to compare equal. Chord(6, 2) is type 6 with 2 in both.
CChord Chord(int nType, int nRoot) {
  return CChord(static_cast<CChord::EChordType>(nType), static_cast<BYTE>(nRoot), static_cast<BYTE>(nRoot));
}
const CChord kC = Chord(0, 0);
const CChord kCSharp = Chord(0, 1);
const CChord kF = Chord(0, 5);
const CChord kG = Chord(0, 7);

// Hand-driven millisecond clock behind the ringing strings. It does not move with the scheduler's
// ticks, so a test sets the two apart to choose how much ringing time is left when the engine
// wakes.
DWORD s_dwNow = 0;
DWORD FakeNow() { return s_dwNow; }

// What the track sent, stamped with the wheel tick.
struct SSent {
  TTICK m_tTick;
  BYTE m_byCode, m_byKey, m_byVelocity;
  // The tick takes part in the comparison, so an event with the right key at the wrong time fails
  // the test.
  bool operator==(const SSent& o) const {
    return m_tTick == o.m_tTick && m_byCode == o.m_byCode && m_byKey == o.m_byKey && m_byVelocity == o.m_byVelocity;
  }
};
// Googletest prints mismatches through this operator. The low four bits of the event code pick the
// name: 0 and 1 are strings going off and on, 12 and 13 the same for sounds.
std::ostream& operator<<(std::ostream& os, const SSent& s) {
  static const char* const s_apszCode[16] = {"Off", "On", "", "", "", "", "", "", "", "", "", "", "SndOff", "SndOn"};
  return os << "{" << s.m_tTick << " " << s_apszCode[s.m_byCode & 15] << " " << int{s.m_byKey} << " "
            << int{s.m_byVelocity} << "}";
}
using Sent = std::vector<SSent>;
SSent On(TTICK t, int k, int v) { return {t, EVSC_NOTEON, BYTE(k), BYTE(v)}; }
// Releases are expected with velocity 64, whatever velocity started the note.
SSent Off(TTICK t, int k) { return {t, EVSC_NOTEOFF, BYTE(k), 64}; }
SSent SndOn(TTICK t, int k, int v) { return {t, EVSC_SOUNDON, BYTE(k), BYTE(v)}; }
SSent SndOff(TTICK t, int k) { return {t, EVSC_SOUNDOFF, BYTE(k), 64}; }

// The guitar track arrangement's part as the engine sees it.
class CTestOwner : public CGtrOwner {
 public:
  CTrackBase* GetTrack(CGtrEngine*) override { return &m_oTrack; }
  int GetWheel(CGtrEngine*) override { return 0; }
  void OnChordParams(CGtrEngine*) override { ++m_nChordParams; }
  // The sum is formed as int and cut back to int8_t, so tests must keep it in range: 127 with
  // m_cAdjust at -20 gives 107.
  void AdjustVelocity(CGtrEngine*, int8_t& rVelocity) override { rVelocity = static_cast<int8_t>(rVelocity + m_cAdjust); }
  void SetOwnerNote(CGtrEngine*, int8_t key, int8_t velocity) override {
    m_aOwnerNotes.push_back({key, velocity});
  }
  // The default of 1000 ticks leaves plenty of room before the next event; squeak tests lower it
  // to place the squeak exactly.
  TTICK TicksToNextEvent(CGtrEngine*) override { return m_tToNext; }
  CChord GetPrevChord(CGtrEngine*) override { return CChord::NoChord(); }
  // The engine gets a plain pointer into m_oNext. The list stays with the owner object and is
  // freed in ReleaseAll.
  const CLinkedEvent* GetNextEvents(CGtrEngine*) override { return m_oNext.First(); }

  CTrackBase m_oTrack{kTrack};
  int m_nChordParams = 0;
  int8_t m_cAdjust = 0;
  std::vector<std::pair<int, int>> m_aOwnerNotes;
  TTICK m_tToNext = 1000;
  CChnMsgList m_oNext;
};

// Fixture for the whole file. A test sets a voicing and chord, starts scripts with Play, moves
// time with Run and compares what TakeSent returns. Events pass from the engine to the owner's
// track, and from there into m_aSent with their tick.
class GtrEngine : public PoolBalancedTest {
 protected:
  void SetUp() override {
    PoolBalancedTest::SetUp();
    // Tick length and random state are shared by all engines. Resetting them here keeps a test
    // from depending on the ones run before it.
    CGtrEngine::ResetSharedState();
    s_dwNow = 0;
    CGtrPendingStrings::SetTimeSource(FakeNow);
    m_poEngine = std::make_unique<CGtrEngine>();
    Engine().SetOwner(&m_oOwner);
  }
  // The base class tears down first, while the fake clock is still installed; the time source is
  // put back only after that.
  void TearDown() override {
    PoolBalancedTest::TearDown();
    CGtrPendingStrings::SetTimeSource(nullptr);
  }
  // The engine goes first because it holds a pointer to m_oOwner. Events still queued on the track
  // are freed after it, and the track itself is reset last.
  void ReleaseAll() override {
    m_poEngine.reset();
    CChnMsgList::FreeList(m_oOwner.m_oNext.Take());
    CChnMsgList::FreeList(m_oOwner.m_oTrack.TakePending());
    m_oOwner.m_oTrack.ResetTrack(CTrackBase::sm_kabyMuteCtrls);
  }

  CGtrEngine& Engine() { return *m_poEngine; }
  TTICK Now() const { return m_oTimer.m_oScheduler.GetCurrentTick(); }

  // Takes what the track queued since the last call, stamped with the tick it was sent at.
  void Collect(TTICK tTick) {
    // TakePending hands the whole list over, so the events are copied into m_aSent and then freed
    // here.
    CLinkedEvent* poFirst = m_oOwner.m_oTrack.TakePending();
    for (CLinkedEvent* po = poFirst; po; po = po->Next())
      m_aSent.push_back({tTick, po->GetCode(), po->GetData1(), po->GetData2()});
    CChnMsgList::FreeList(poFirst);
  }
  void Collect() { Collect(Now()); }
  // Steps the wheel tick by tick. Events queued before the call get the current tick; after that
  // the tick is read before ProcessTick, as that is the tick being played. From tick 0, Run(6)
  // plays ticks 0 to 5 and leaves the wheel at 6, so reaching tick 7680 takes Run(7681).
  void Run(TTICK tTicks) {
    Collect();
    for (TTICK t = 0; t < tTicks; ++t) {
      const TTICK tTick = Now();
      m_oTimer.m_oScheduler.ProcessTick();
      Collect(tTick);
    }
  }
  // Swapping empties m_aSent, so a second call returns only what was sent since the first.
  Sent TakeSent() {
    Collect();
    Sent oSent;
    oSent.swap(m_aSent);
    return oSent;
  }
  // Runs the note-on script of a table index (direct key layout) as the owner does.
  void Play(int nIndex, int nVelocity, TTICK tLate = 0) {
    // The index serves twice: it picks the script and is also the base key that the script's
    // key-relative instructions work from.
    Engine().RunScript(CGtrScript::GetNoteOnScript(static_cast<BYTE>(nIndex)), static_cast<int8_t>(nIndex),
                       static_cast<int8_t>(nVelocity), tLate);
  }
  // The voicing is set before the chord, so a test starting without a chord sees one chord
  // notification from this call, not two.
  void Voice(CChord chord, int nStringSet = 0) {
    Engine().SetVoicing(0, nStringSet);
    Engine().SetPlayedChord(chord);
  }
  // The velocities a script asks for, spread as the engine spreads them: the same random
  // draws in the same order, from the state the test started with.
  static Sent Spread(Sent oNominal, DWORD dwState) {
    // The current random state is saved and put back at the end, so working out the expectation
    // does not shift later draws. Releases draw nothing, which is why the list must hold the
    // note-ons in the order they were sent.
    const DWORD dwNow = CGtrRandom::GetState();
    CGtrRandom::Reset(dwState);
    for (SSent& s : oNominal) {
      if (s.m_byCode == EVSC_NOTEON || s.m_byCode == EVSC_SOUNDON)
        s.m_byVelocity = static_cast<BYTE>(CGtrRandom::SpreadVelocity(static_cast<int8_t>(s.m_byVelocity)));
    }
    CGtrRandom::Reset(dwNow);
    return oNominal;
  }

  // Members are destroyed in reverse order, so the engine goes before the owner it points to, and
  // both go before the timer.
  CFakeTimerEngine m_oTimer;
  CTestOwner m_oOwner;
  std::unique_ptr<CGtrEngine> m_poEngine;
  Sent m_aSent;
};

// ---- Chords

struct SChordCase {
  const char* m_pszName;
  CChord m_oSource, m_oPlayed, m_oPattern, m_oResult;
};

// The result is the pattern root moved by the distance from source to played root, modulo 12, with
// the pattern's type. For PatternTypeKept that is 2 + (9 - 5) = 6; for RootWrapsDown 11 + 11 - 0 =
// 22, which wraps to 10.
class ResultingChord : public GtrEngine, public ::testing::WithParamInterface<SChordCase> {};

TEST_P(ResultingChord, FollowsThePlayedChordFromTheSourceChord) {
  const SChordCase& c = GetParam();
  Engine().SetSourceChord(c.m_oSource);
  Engine().SetPlayedChord(c.m_oPlayed);
  Engine().SetPatternChord(c.m_oPattern);
  EXPECT_EQ(c.m_oResult, Engine().GetResultingChord());
}

INSTANTIATE_TEST_SUITE_P(
    Chords, ResultingChord,
    ::testing::Values(
        // Written on C, asking for F, played over G: the pattern's F moves up a fifth to C.
        SChordCase{"PatternChordMoves", kC, kG, kF, kC},
        SChordCase{"NoSourceChordSoundsPlayed", CChord::NoChord(), kG, kF, kG},
        SChordCase{"NoPatternChordSoundsPlayed", kC, kG, CChord::NoChord(), kG},
        SChordCase{"NoPlayedChordSoundsNothing", kC, CChord::NoChord(), kF, CChord::NoChord()},
        // Type and tension are the pattern's: a minor seventh asked on D, source F, played A.
        SChordCase{"PatternTypeKept", kF, Chord(0, 9), Chord(6, 2), Chord(6, 6)},
        SChordCase{"RootWrapsDown", kC, Chord(0, 11), Chord(1, 11), Chord(1, 10)}),
    [](const ::testing::TestParamInfo<SChordCase>& info) { return std::string(info.param.m_pszName); });

// Engine strings count from 0, the highest, to 5, the lowest, while scripts and players count 1 to
// 6. The lowest string of the G shape is therefore string 5 at pitch 43.
TEST_F(GtrEngine, PlayedChordVoicesTheShapeAndTellsTheOwner) {
  Voice(kG);
  EXPECT_EQ(1, m_oOwner.m_nChordParams);  // a voicing without a chord is not told
  for (int s = 0; s < 6; ++s) EXPECT_TRUE(Engine().HasChordString(static_cast<int8_t>(s)));
  EXPECT_EQ(43, Engine().GetVoicing().GetChordPitch(5));
  Engine().SetPlayedChord(CChord::NoChord());
  EXPECT_EQ(nullptr, Engine().GetVoicing().GetShape());
  EXPECT_FALSE(Engine().HasChordString(0));
  EXPECT_TRUE(TakeSent().empty());  // no string is touched
}

// Setting a pattern chord releases ringing strings even if the resulting chord does not change.
// Here it is C before and after, yet both strings are let go and forgotten.
TEST_F(GtrEngine, PatternChordAlwaysDampsTheStrings) {
  Voice(kC);
  Play(41, 127);  // string 3 (engine 2): 55
  Play(45, 127);  // string 1 (engine 0): 64
  Engine().SetPatternChord(CChord::NoChord());  // the resulting chord stays C
  EXPECT_EQ((Sent{On(0, 55, 127), On(0, 64, 127), Off(0, 55), Off(0, 64)}), TakeSent());
  EXPECT_FALSE(Engine().GetPendingStrings().IsAnyPlaying());
}

// Velocity 1 on key 5 asks for type 0 on root 5, which is F. With source C and played G this
// sounds C, so string 1 gives 64. Dropping the pattern chord damps that string, and the next
// stroke gives 67 from the G shape.
TEST_F(GtrEngine, ChordKeysSelectAndDropThePatternChord) {
  Engine().SetSourceChord(kC);
  Voice(kG);
  Engine().RunScript(CGtrScript::GetNoteOnScript(5), 5, 1, 0);  // F major on the pattern: sounds C
  EXPECT_EQ(kC, Engine().GetResultingChord());
  Play(45, 127);
  Engine().RunScript(CGtrScript::GetNoteOnScript(5), 5, 0, 0);  // velocity 0: no pattern chord
  EXPECT_EQ(CChord::NoChord(), Engine().GetPatternChord());
  EXPECT_EQ(kG, Engine().GetResultingChord());
  Play(45, 127);
  EXPECT_EQ((Sent{On(0, 64, 127), Off(0, 64), On(0, 67, 127)}), TakeSent());
}

// Tries a string, a sound and the alternate bass. The sound stays silent too, although it needs no
// pitch from the chord.
TEST_F(GtrEngine, NothingSoundsWithoutAPlayedChord) {
  Engine().SetPlayedChord(CChord::NoChord());
  Play(45, 127);
  Play(100, 127);
  Play(39, 127);
  EXPECT_TRUE(TakeSent().empty());
}

// ---- Strings and sounds

TEST_F(GtrEngine, StringWithoutChordPitchSendsNothing) {
  Voice(kC);  // string 5 is no chord string of the C shape
  Engine().StringOn(5, 100);
  EXPECT_TRUE(TakeSent().empty());
  // Pitch -1 marks a string that is not ringing. Nothing was sent, so nothing may be recorded, or
  // a release without a matching note would follow later.
  EXPECT_EQ(-1, Engine().GetPendingStrings().GetPitch(5));
}

// A new played chord does not damp, unlike a new pattern chord. The C root 48 rings on through the
// G root, which lies on another string, and is released only when its own string sounds 47.
TEST_F(GtrEngine, RingingStringIsReleasedBeforeItSoundsAgain) {
  Voice(kC);
  Play(37, 127);  // root string: 4, 48
  Engine().SetPlayedChord(kG);
  Play(37, 127);  // root string of G: 5, 43
  Play(38, 127);  // string 5 (engine 4): 47, after the C root still ringing on it
  Play(38, 127);
  EXPECT_EQ((Sent{On(0, 48, 127), On(0, 43, 127), Off(0, 48), On(0, 47, 127), Off(0, 47), On(0, 47, 127)}),
            TakeSent());
}

// The C shape gives string 5 no pitch, yet the alternate bass sounds it. The pitch must still be
// recorded as ringing so that the string can be released later.
TEST_F(GtrEngine, AlternateBassSoundsAStringOutsideTheChord) {
  Voice(kC);
  Play(39, 127);  // alternate bass: string 5 at G2
  EXPECT_EQ((Sent{On(0, 43, 127)}), TakeSent());
  EXPECT_EQ(43, Engine().GetPendingStrings().GetPitch(5));
}

// Velocity 127 is exempt from the random spread, so the owner's -20 gives exactly 107. The last
// SoundOff finds no held sound and must not send a second release.
TEST_F(GtrEngine, SoundsGoThroughTheOwnersVelocityAndAreTraced) {
  Voice(kC);
  m_oOwner.m_cAdjust = -20;
  Play(100, 127);
  Play(100, 127);  // the held sound is released first
  Engine().RunScript(CGtrScript::GetNoteOffScript(100), 100, 127, 0);
  Engine().SoundOff(100);  // no longer held: nothing
  EXPECT_EQ((Sent{SndOn(0, 100, 107), SndOff(0, 100), SndOn(0, 100, 107), SndOff(0, 100)}), TakeSent());
}

TEST_F(GtrEngine, NotesPassedOnReachTheOwnerOnlyWithAChord) {
  Engine().RunScript(CGtrScript::GetNoteOnScript(60), 60, 90, 0);   // pass on base - 12
  Engine().RunScript(CGtrScript::GetNoteOffScript(60), 60, 90, 0);  // pass on at 64, always
  Voice(kC);
  Engine().RunScript(CGtrScript::GetNoteOnScript(60), 60, 90, 0);
  Engine().RunScript(CGtrScript::GetNoteOnScript(13), 13, 90, 0);  // no script: nothing passed
  // RunScript first clears the owner's note with {-1, 64}, even when the script is null. The four
  // calls thus give one entry without a chord, two for the note-off, two with a chord and one for
  // key 13, which has no script.
  const std::vector<std::pair<int, int>> aExpected = {{-1, 64}, {-1, 64}, {48, 64}, {-1, 64}, {48, 90}, {-1, 64}};
  EXPECT_EQ(aExpected, m_oOwner.m_aOwnerNotes);
}

// G has a pitch on all six strings, so the missing ones here are cut by the string set and not by
// the shape.
TEST_F(GtrEngine, HasChordStringFollowsTheStringSet) {
  Voice(kG, 10);  // strings 4 and 5
  EXPECT_FALSE(Engine().HasChordString(0));
  EXPECT_FALSE(Engine().HasChordString(3));
  EXPECT_TRUE(Engine().HasChordString(4));
  EXPECT_TRUE(Engine().HasChordString(5));
}

// Velocity 2 less one is 1: the remainder by 6 gives position 1 and the quotient gives string set
// 0. At fret 3 the open A of 45 becomes 48, the C root.
TEST_F(GtrEngine, VoicingScriptMovesTheShape) {
  Voice(kC);
  Play(12, 2);  // position 1, string set 0: the A shape at fret 3
  EXPECT_EQ(3, Engine().GetShift());
  EXPECT_EQ(48, Engine().GetVoicing().GetChordPitch(4));
}

// The capo is already 0, so this proves that the release does not depend on a change. The track's
// own records must be empty too, not just the engine's.
TEST_F(GtrEngine, CapoReleasesEveryTracedNoteEvenWhenUnchanged) {
  Voice(kC);
  Play(45, 127);
  Play(100, 127);
  TakeSent();
  Engine().SetCapo(0);
  EXPECT_EQ((Sent{Off(0, 64), SndOff(0, 100)}), TakeSent());
  EXPECT_EQ(0u, m_oOwner.m_oTrack.GetNoteTransposer().GetCount());
  EXPECT_FALSE(m_oOwner.m_oTrack.HasSounds());
  EXPECT_FALSE(Engine().GetPendingStrings().IsAnyPlaying());
}

// Style data carries the capo and the string range: values outside them are clamped.
TEST_F(GtrEngine, CapoAndStringRangeFromStyleDataAreClamped) {
  // Neither a capo below 0 nor strings 7 to 9 exist on the neck. The voicing must still end up
  // with a string set index that is valid for the shape tables.
  Engine().SetCapo(-3);
  Engine().SetStringRange(7, 9);
  // Passing the current string set back in keeps the clamped one in place while the chord is
  // voiced.
  Voice(kC, Engine().GetVoicing().GetStringSet());
  EXPECT_EQ(0, Engine().GetVoicing().GetCapo());
  const int32_t nSet = Engine().GetVoicing().GetStringSet();
  EXPECT_GE(nSet, 0);
  EXPECT_LT(nSet, CGtrChordShapes::sk_numOfStringSets);
  // A valid range still works after a clamped one: strings 0 to 1 select set 9.
  Engine().SetStringRange(0, 1);
  EXPECT_EQ(9, Engine().GetVoicing().GetStringSet());
}

TEST_F(GtrEngine, NewOwnerReleasesEverythingOnTheOldTrack) {
  Voice(kC);
  Play(45, 127);
  TakeSent();
  CTestOwner oOther;
  Engine().SetOwner(&oOther);
  EXPECT_EQ((Sent{Off(0, 64)}), TakeSent());
  Play(45, 127);
  EXPECT_TRUE(TakeSent().empty());  // it went to the new track
  CChnMsgList::FreeList(oOther.m_oTrack.TakePending());
  // The engine must be handed back before oOther goes out of scope, or it would keep a pointer to
  // a dead object. The handover can queue releases on oOther's track, so its pending list is freed
  // once more afterwards.
  Engine().SetOwner(&m_oOwner);
  oOther.m_oTrack.ResetTrack(CTrackBase::sm_kabyMuteCtrls);
  CChnMsgList::FreeList(oOther.m_oTrack.TakePending());
}

// By tick 6 the strum has sounded strings at ticks 0 and 4. After the pause neither the remaining
// strings nor a release may appear: StringOff(5) finds string 5 already forgotten although its
// note was sent.
TEST_F(GtrEngine, PauseForgetsStringsSilentlyAndFreezesTheScript) {
  Voice(kG);
  Play(25, 127);  // fast down strum, 4 ticks apart
  Run(6);
  Engine().OnPatternPaused();
  Run(60);
  Engine().StringOff(5);
  EXPECT_EQ((Sent{SndOn(0, 99, 127), On(0, 43, 127), On(4, 47, 127)}), TakeSent());
  EXPECT_TRUE(Engine().IsScriptRunning());  // kept in place for the pattern to resume
}


// ---- Scripts in time

struct STimingCase {
  // One script run: the chord and string set it plays over, the key index and velocity, how many
  // ticks late it starts and how long the wheel turns. m_tRun must reach past the script's last
  // wait, as the test also checks that the script has ended.
  const char* m_pszName;
  CChord m_oChord;
  int m_nStringSet, m_nIndex, m_nVelocity;
  TTICK m_tLate, m_tRun;
  Sent m_oNominal;  // velocities as the script asks for them, before the spread
};

class ScriptTiming : public GtrEngine, public ::testing::WithParamInterface<STimingCase> {};

TEST_P(ScriptTiming, PlaysTheStringsAtTheirTicks) {
  const STimingCase& c = GetParam();
  Voice(c.m_oChord, c.m_nStringSet);
  // The random state is read after voicing and before Play, which is where the script's draws
  // begin. Spread replays them from there.
  const DWORD dwState = CGtrRandom::GetState();
  Play(c.m_nIndex, c.m_nVelocity, c.m_tLate);
  Run(c.m_tRun);
  // At velocity 127 the nominal velocities are sent unchanged, and the random state must not move,
  // so an exact stroke leaves later draws as they were.
  const bool bExact = c.m_nVelocity == 127;
  EXPECT_EQ(bExact ? c.m_oNominal : Spread(c.m_oNominal, dwState), TakeSent());
  if (bExact) {
    EXPECT_EQ(dwState, CGtrRandom::GetState());
  }
  EXPECT_FALSE(Engine().IsScriptRunning());
}

// Lateness uses up waits but drops no string. Being 10 late skips the first wait of 8 and takes
// the remaining 2 off the next, leaving 6; being 100 late exceeds the 32 ticks of waits, so
// everything sounds at tick 0. A string without a pitch skips its wait as well, so over C the
// fifth string sounds at tick 0.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTiming,
    ::testing::Values(
        // Script 28: noise 96, then strings 6..1 8 ticks apart; the C shape has no string 6.
        STimingCase{"DownStrumOverC", kC, 0, 24, 100, 0, 40,
                    {SndOn(0, 96, 95), On(0, 48, 95), On(8, 52, 100), On(16, 55, 117), On(24, 60, 114),
                     On(32, 64, 110)}},
        STimingCase{"DownStrumOverTwoStrings", kC, 10, 24, 100, 0, 40, {SndOn(0, 96, 95), On(0, 48, 95)}},
        // Script 10: all six strings 4 ticks apart, choked 36 ticks after the last wait.
        STimingCase{"FastDownStrumChoked", kG, 0, 25, 100, 0, 70,
                    {SndOn(0, 99, 100), On(0, 43, 100), On(4, 47, 100), On(8, 50, 100), On(12, 55, 100),
                     On(16, 62, 105), On(20, 67, 110), Off(60, 43), Off(60, 47), Off(60, 50), Off(60, 55),
                     Off(60, 62), Off(60, 67)}},
        // Script 7: 25 ticks apart, 30 before the lowest string.
        STimingCase{"SlowUpStrum", kG, 0, 31, 100, 0, 140,
                    {SndOn(0, 97, 100), On(0, 67, 110), On(25, 62, 119), On(50, 55, 115), On(75, 50, 100),
                     On(100, 47, 86), On(130, 43, 90)}},
        STimingCase{"RootFifthUpperRoot", kG, 0, 44, 100, 0, 20, {On(0, 43, 100), On(5, 50, 100), On(10, 55, 100)}},
        STimingCase{"ExactAt127", kG, 0, 44, 127, 0, 20, {On(0, 43, 127), On(5, 50, 127), On(10, 55, 127)}},
        // 10 late: the first wait of 8 is skipped, the second string comes at once and the
        // third 6 ticks later.
        STimingCase{"LateStartCatchesUp", kC, 0, 24, 100, 10, 40,
                    {SndOn(0, 96, 95), On(0, 48, 95), On(0, 52, 100), On(6, 55, 117), On(14, 60, 114),
                     On(22, 64, 110)}},
        STimingCase{"LateByOneWait", kC, 0, 24, 100, 8, 40,
                    {SndOn(0, 96, 95), On(0, 48, 95), On(0, 52, 100), On(8, 55, 117), On(16, 60, 114),
                     On(24, 64, 110)}},
        STimingCase{"LatePastTheEnd", kC, 0, 24, 100, 100, 40,
                    {SndOn(0, 96, 95), On(0, 48, 95), On(0, 52, 100), On(0, 55, 117), On(0, 60, 114),
                     On(0, 64, 110)}}),
    [](const ::testing::TestParamInfo<STimingCase>& info) { return std::string(info.param.m_pszName); });

// The damping script replaces the waiting strum instead of running beside it. At tick 6 it
// releases the two strings sounded so far, and the other four never sound.
TEST_F(GtrEngine, DampingTakesOverAWaitingStrum) {
  Voice(kG);
  Play(25, 127);
  Run(6);
  Play(42, 127);
  Run(80);
  EXPECT_EQ((Sent{SndOn(0, 99, 127), On(0, 43, 127), On(4, 47, 127), Off(6, 43), Off(6, 47)}), TakeSent());
  EXPECT_FALSE(Engine().IsScriptRunning());
}

// At tick 20 the strum reaches string 1, which is still ringing from the extra stroke, so 67 is
// released and struck again. The choke at tick 60 then releases all six.
TEST_F(GtrEngine, StringScriptPlaysBesideAWaitingStrum) {
  Voice(kG);
  Play(25, 127);
  Run(6);
  Play(45, 127);  // string 1 at once; the strum goes on
  Run(70);
  EXPECT_EQ((Sent{SndOn(0, 99, 127), On(0, 43, 127), On(4, 47, 127), On(6, 67, 127), On(8, 50, 127),
                  On(12, 55, 127), On(16, 62, 127), Off(20, 67), On(20, 67, 127), Off(60, 43), Off(60, 47),
                  Off(60, 50), Off(60, 55), Off(60, 62), Off(60, 67)}),
            TakeSent());
}

TEST_F(GtrEngine, ScriptAtOnceIgnoresItsWaits) {
  Voice(kC);
  Engine().RunScriptAtOnce(CGtrScript::GetNoteOnScript(25), 25, 127);
  const Sent oChoked = TakeSent();
  ASSERT_EQ(11u, oChoked.size());  // the noise and five strings, then the choke
  EXPECT_EQ(SndOn(0, 99, 127), oChoked[0]);
  EXPECT_EQ(Off(0, 64), oChoked.back());
  // One timer serves both script waits and the expiry of ringing strings. It is idle here because
  // the choke left nothing ringing; the single string played next arms it.
  EXPECT_EQ(slotNotRunning, Engine().GetScriptTimer().GetSlotState());
  Engine().RunScriptAtOnce(CGtrScript::GetNoteOnScript(45), 45, 127);
  EXPECT_EQ((Sent{On(0, 64, 127)}), TakeSent());
  EXPECT_EQ(slotRunning, Engine().GetScriptTimer().GetSlotState());  // expiry armed
}

// ---- Expiry of ringing strings

TEST_F(GtrEngine, ChokedStrumArmsNoExpiry) {
  // The choke comes at tick 60, so Run(61) just includes it. With no string left ringing, no
  // wake-up may stay behind on the timer.
  Voice(kG);
  Play(25, 127);
  Run(61);
  TakeSent();
  EXPECT_EQ(slotNotRunning, Engine().GetScriptTimer().GetSlotState());
  Run(kRingTicks + 10);
  EXPECT_TRUE(TakeSent().empty());
}

// The first wake at tick 7680 finds 10 of the 30 s gone, so it waits for the other 20 s: 20000 *
// 65536 / 256000 = 5120 ticks. At the second wake the clock shows 29 s, and one second left is
// close enough to release.
TEST_F(GtrEngine, RingingStringsAreReleasedAfterThirtySeconds) {
  Voice(kC);
  Play(45, 127);
  s_dwNow = 10000;  // the wheel runs faster than the slowest tempo: 20 s are left
  Run(kRingTicks + 1);
  EXPECT_EQ((Sent{On(0, 64, 127)}), TakeSent());
  s_dwNow = 29000;
  Run(20000 * 65536 / 256000);
  EXPECT_EQ((Sent{Off(kRingTicks + 5120, 64)}), TakeSent());
  EXPECT_FALSE(Engine().GetPendingStrings().IsAnyPlaying());
  EXPECT_EQ(0u, m_oOwner.m_oTrack.GetNoteTransposer().GetCount());
}

// The ringing time left when the engine first wakes, whether it then releases, and otherwise the
// ticks to the next wake. A negative value means the time is already over.
struct SExpiryCase {
  int32_t m_nResidualMs;
  bool m_bReleased;
  TTICK m_tRearmTicks;
};

class Expiry : public GtrEngine, public ::testing::WithParamInterface<SExpiryCase> {};

TEST_P(Expiry, ReleasesWithinOneSecondElseWakesAgain) {
  const SExpiryCase& c = GetParam();
  Voice(kC);
  Play(45, 127);
  TakeSent();
  // The string was struck at clock 0, so setting the clock to 30000 less the residual leaves
  // exactly that many milliseconds. A residual of -500 puts it at 30500.
  s_dwNow = static_cast<DWORD>(30000 - c.m_nResidualMs);
  Run(kRingTicks + 1);
  EXPECT_EQ(c.m_bReleased ? Sent{Off(kRingTicks, 64)} : Sent{}, TakeSent());
  if (c.m_bReleased) return;
  s_dwNow = 30000;
  Run(c.m_tRearmTicks);
  EXPECT_EQ((Sent{Off(kRingTicks + c.m_tRearmTicks, 64)}), TakeSent());
}

// 1000 and 1001 sit on either side of the limit. 1001 ms is 1001 * 65536 / 256000 = 256.26 ticks,
// cut to 256; 5000 ms gives 1280.
INSTANTIATE_TEST_SUITE_P(Strings, Expiry,
                         ::testing::Values(SExpiryCase{1001, false, 256}, SExpiryCase{1000, true, 0},
                                           SExpiryCase{-500, true, 0}, SExpiryCase{5000, false, 1280}));

// The tick length is in milliseconds times 65536, so doubling the lowest tempo halves it from
// 256000 to 128000. It is cached until the shared state is reset. The limit goes back to 40 and
// the cache is cleared again at the end, as other tests count on 256000.
TEST_F(GtrEngine, TickLengthComesFromTheLowestTempoAndIsReset) {
  EXPECT_EQ(256000u, CGtrEngine::GetTickLength());
  BPM::SetLowerLimit(80);
  EXPECT_EQ(256000u, CGtrEngine::GetTickLength());  // computed once
  CGtrEngine::ResetSharedState();
  EXPECT_EQ(128000u, CGtrEngine::GetTickLength());
  BPM::SetLowerLimit(40);
  CGtrEngine::ResetSharedState();
  EXPECT_EQ(0u, CGtrRandom::GetState());
}

// ---- Squeaks

struct SSqueakCase {
  // The chord and script family before the change, the chord after it, and the coming event decide
  // whether a squeak is due. When it is, it is expected 96 ticks before that event.
  const char* m_pszName;
  CChord m_oBefore;
  CGtrScript::EGtrScriptFamily m_eLastFamily;
  CChord m_oNow;
  int m_nNextKey;  // -1: no next event
  TTICK m_tToNext;
  TTICK m_tSqueak;  // SEQ_TERMINATE: none
};

class Squeak : public GtrEngine, public ::testing::WithParamInterface<SSqueakCase> {};

// The earlier chord and the last script family are set before the new chord, so the engine sees a
// hand that has played and then moves. The random state is taken just before scheduling, since the
// squeak draws its sound and velocity from it.
TEST_P(Squeak, SoundsASixteenthBeforeTheNextEventWhenTheHandMoves) {
  const SSqueakCase& c = GetParam();
  if (c.m_nNextKey >= 0) CChnMsgList::Append(m_oOwner.m_oNext.Tail(), EVSC_NOTEON, kTrack, BYTE(c.m_nNextKey), 90);
  m_oOwner.m_tToNext = c.m_tToNext;
  Engine().SetPlayedChord(c.m_oBefore);
  Engine().SetLastScriptFamily(c.m_eLastFamily);
  Engine().SetPlayedChord(c.m_oNow);
  const DWORD dwState = CGtrRandom::GetState();
  ::test::CaptureDiagnostics();
  Engine().ScheduleSqueak();
  const std::string oOut = ::test::CapturedDiagnostics();
  Run(c.m_tToNext);
  if (c.m_tSqueak == SEQ_TERMINATE) {
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ("", oOut);
    return;
  }
  // Repeats the engine's single draw, whose upper half gives both values: the sound is 113 plus
  // the remainder by 7, the velocity 22 plus the low four bits. If u is 20, that is sound 119 at
  // velocity 26.
  CGtrRandom::Reset(dwState);
  const DWORD u = CGtrRandom::Next() >> 16;
  const int nSound = 113 + static_cast<int>(u % 7);
  EXPECT_EQ((Sent{SndOn(c.m_tSqueak, nSound, static_cast<int>(u & 15) + 22)}), TakeSent());
  EXPECT_EQ("Squeak tra " + std::to_string(c.m_tSqueak) + " ticks!\n", oOut);
  EXPECT_EQ(nSound, Engine().GetSqueakSound());
}

const CChord kDSharp = Chord(0, 3);
using F = CGtrScript::EGtrScriptFamily;

// The squeak falls at the ticks to the next event less 96: 100 gives 4, 97 gives 1, and 96 leaves
// no room. Key 60 leads to a sound script, so no squeak comes before it. The two leaving cases
// differ only in the last family: a string script allows the squeak, a sound script does not.
INSTANTIATE_TEST_SUITE_P(
    Squeaks, Squeak,
    ::testing::Values(
        // C# is the C shape one fret up; key 36 (zero layout) is a strum.
        SSqueakCase{"ShapeAboveCapo", CChord::NoChord(), F::familyNone, kCSharp, 36, 100, 4},
        SSqueakCase{"NoRoomBeforeTheEvent", CChord::NoChord(), F::familyNone, kCSharp, 36, 96, SEQ_TERMINATE},
        SSqueakCase{"OneTickOfRoom", CChord::NoChord(), F::familyNone, kCSharp, 36, 97, 1},
        SSqueakCase{"SoundComing", CChord::NoChord(), F::familyNone, kCSharp, 60, 100, SEQ_TERMINATE},
        SSqueakCase{"OpenShape", CChord::NoChord(), F::familyNone, kC, 36, 100, SEQ_TERMINATE},
        SSqueakCase{"MovedAfterAStrum", kCSharp, F::familyStrum, kC, 36, 100, 4},
        SSqueakCase{"SameFretAfterAStrum", kCSharp, F::familyStrum, kDSharp, 36, 100, SEQ_TERMINATE},
        SSqueakCase{"LeavingAMovedShape", kCSharp, F::familyString, kC, -1, 100, 4},
        SSqueakCase{"LeavingAfterASound", kCSharp, F::familySound, kC, -1, 100, SEQ_TERMINATE}),
    [](const ::testing::TestParamInfo<SSqueakCase>& info) { return std::string(info.param.m_pszName); });

// With 200 ticks to the next event there is room for a squeak, so only the engine's state can hold
// it back. The first call meets the waiting strum; by tick 40 the strum is over and the second
// meets its ringing strings. Squeaks use sounds from 113 up, which tells them from the strum's own
// noise.
TEST_F(GtrEngine, NoSqueakWhileAScriptRunsOrANoteRings) {
  CChnMsgList::Append(m_oOwner.m_oNext.Tail(), EVSC_NOTEON, kTrack, 36, 90);
  m_oOwner.m_tToNext = 200;
  Voice(kCSharp);
  Play(24, 127);  // waiting strum
  Engine().ScheduleSqueak();
  Run(40);
  Engine().ScheduleSqueak();  // strings ring on the track
  Run(200);
  const Sent oSent = TakeSent();
  EXPECT_TRUE(std::none_of(oSent.begin(), oSent.end(),
                           [](const SSent& s) { return s.m_byCode == EVSC_SOUNDON && s.m_byKey >= 113; }));
  EXPECT_EQ(slotNotRunning, Engine().GetSqueakTimer().GetSlotState());
}

// The squeak sounds at tick 4 and the string is struck at tick 5, which must release the squeak
// before the note goes out. The squeak's sound is random, so its release is checked against the
// key that was really sent. Pitch 65 is the open 64 moved up one fret.
TEST_F(GtrEngine, NextStringStopsTheSqueak) {
  CChnMsgList::Append(m_oOwner.m_oNext.Tail(), EVSC_NOTEON, kTrack, 36, 90);
  m_oOwner.m_tToNext = 100;
  Voice(kCSharp);
  ::test::CaptureDiagnostics();
  Engine().ScheduleSqueak();
  ::test::CapturedDiagnostics();
  Run(5);
  Play(45, 127);
  const Sent oSent = TakeSent();
  ASSERT_EQ(3u, oSent.size());
  EXPECT_EQ(EVSC_SOUNDON, oSent[0].m_byCode);
  EXPECT_EQ(SndOff(5, oSent[0].m_byKey), oSent[1]);
  EXPECT_EQ(On(5, 65, 127), oSent[2]);
}

// ---- Broken preconditions

TEST_F(GtrEngine, StringOutsideTheNeckAsserts) {
  // Valid strings are 0 to 5, so 6 is the first one outside. Death tests run in a child process,
  // so the engine in this process is unaffected by the failed assertion.
  EXPECT_DEATH(Engine().StringOn(6, 64), "a_string < NumOfStrings");
  EXPECT_DEATH(Engine().HasChordString(6), "a_string < NumOfStrings");
}

// A script that runs beside a waiting strum has to finish at once. This one asks for a wait of 4
// ticks and trips the assertion. Its bytes are static because the script refers to its code
// without copying it.
TEST_F(GtrEngine, ScriptBesideARunningOneMustNotWait) {
  static const BYTE s_kabyWaits[] = {opWait, 0, 4, opEnd};
  const CGtrScript oWaiting(reinterpret_cast<const int8_t*>(s_kabyWaits), 0, false, CGtrScript::familyString);
  Voice(kG);
  Play(25, 127);
  EXPECT_DEATH(Engine().RunScript(&oWaiting, 45, 64, 0), "!delta");
}

}  // namespace
