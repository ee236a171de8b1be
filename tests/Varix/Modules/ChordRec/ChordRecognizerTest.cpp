// Key sets to chord words through the whole recogniser: modes, chord memory, bass
// inversion, the type rewrites, single-finger chords and full-keyboard analysis; then the
// send rules, the chord notes and the settling-window scheduling.
#include "Varix/Modules/ChordRec/ChordRecognizer.h"

#include <gtest/gtest.h>

#include <thread>

#include "ChordRecTestKit.h"
#include "Varix/Modules/ChordRec/ChordRecUi.h"
#include "support/DiagnosticCapture.h"

using namespace chordrec_test;

namespace {

// Bits that combine in m_iFlags. Zero stands for memory on, bass inversion off and no full
// keyboard.
enum : int { kMemOff = 1, kInversion = 2, kFullKeyboard = 4 };

// One row holds the settings, the keys in the order pressed and the word expected on each output.
// Roots and basses are pitch classes: keys 52 55 60 are 4, 7 and 0, a C major triad, so the root
// is 0, and with kInversion the lowest key makes the bass 52 mod 12 = 4.
struct SKeySetCase {
  const char* m_pszName;
  int m_nMode;
  int m_iFlags;
  int8_t m_cTransposition;
  std::vector<int> m_aiKeys;
  DWORD m_dwChordOut;  // kdwSilent: nothing on "ChordOut"
  DWORD m_dwAlways;
};

// GoogleTest prints a parameter with this operator; without it a failing row would show up as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const SKeySetCase& rk) { return os << rk.m_pszName; }

class KeySetTable : public ::testing::TestWithParam<SKeySetCase> {};

TEST_P(KeySetTable, GivesChordWord) {
  const SKeySetCase& rk = GetParam();
  // The last full-keyboard result is static and outlives a recogniser, so a row could otherwise
  // start from the result of the row before it.
  CChordAnalyzer::ResetLastFullKeyboardResult();
  CRecordingHost oHost;
  CChordRecognizer oRec(oHost);
  oRec.Init();
  Configure(oRec, CChordRecognizer::cfgMode, BYTE(rk.m_nMode));
  Configure(oRec, CChordRecognizer::cfgChordMemory, !(rk.m_iFlags & kMemOff));
  Configure(oRec, CChordRecognizer::cfgBassInversion, (rk.m_iFlags & kInversion) != 0);
  if (rk.m_iFlags & kFullKeyboard) Configure(oRec, CChordRecognizer::cfgFullKeyboardOn);
  SetTransposition(oRec, rk.m_cTransposition, false);
  oRec.Analyse();  // with no keys: arms the always-output link again, which the settings cleared
  oHost.Clear();

  CEventList oKeys;
  for (int iKey : rk.m_aiKeys) oKeys.On({iKey});
  EXPECT_TRUE(oRec.TakeEvents(oKeys.Head(), oKeys.Tail(), 1000));
  oRec.Analyse();

  EXPECT_EQ(oHost.LastChordOut(), rk.m_dwChordOut) << std::hex << oHost.LastChordOut();
  // A second send would go unnoticed above, as LastChordOut looks at the last entry only.
  EXPECT_LE(oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(oHost.LastAlways(), rk.m_dwAlways) << std::hex << oHost.LastAlways();
}

// Item 3 forces the next send, so an unchanged no-chord result still shows on "ChordOut"
// when memory is off or the result bypasses memory.
const SKeySetCase kaoKeySets[] = {
    {"Mode2CMajor", 2, 0, 0, {48, 52, 55}, Word(0, 0, 0), Word(0, 0, 0)},
    {"Mode2FirstInversionReadsAsRoot", 2, 0, 0, {52, 55, 60}, Word(0, 0, 0), Word(0, 0, 0)},
    {"Mode2FirstInversionWithBassInversion", 2, kInversion, 0, {52, 55, 60}, Word(0, 0, 4), Word(0, 0, 4)},
    {"Mode2AddedNinth", 2, 0, 0, {48, 52, 55, 62}, Word(0, 0, 0, 2), Word(0, 0, 0, 2)},
    {"Mode2MajorSixth", 2, 0, 0, {48, 52, 55, 57}, Word(1, 0, 0), Word(1, 0, 0)},
    {"Mode2DMinorSeventh", 2, 0, 0, {50, 53, 57, 60}, Word(9, 2, 2), Word(9, 2, 2)},
    {"Mode2SevenSus4NinthBecomesSus4Ninth", 2, 0, 0, {48, 53, 55, 58, 62}, Word(4, 0, 0, 2), Word(4, 0, 0, 2)},
    {"Mode2MinorSixthNinth", 2, 0, 0, {48, 51, 55, 57, 62}, Word(8, 0, 0, 2), Word(8, 0, 0, 2)},
    {"Mode2MinorMajorSeventhWithSixthAndNinthBecomesMinorSixth", 2, 0, 0, {48, 51, 55, 59, 62, 69},
     Word(8, 0, 0, 2), Word(8, 0, 0, 2)},
    {"Mode2MajorFlatFiveHasNoChordToneRow", 2, 0, 0, {48, 52, 54}, Word(22, 0, 0), Word(22, 0, 0)},
    {"Mode2DiminishedSeventh", 2, 0, 0, {48, 51, 54, 57}, Word(23, 0, 0), Word(23, 0, 0)},
    {"Mode2TwoKeysMemoryKeepsChord", 2, 0, 0, {48, 55}, kdwSilent, kdwNone},
    {"Mode2TwoKeysMemoryOff", 2, kMemOff, 0, {48, 55}, kdwNone, kdwNone},
    {"Mode1RootAlone", 1, 0, 0, {48}, Word(21, 0, 0), Word(21, 0, 0)},
    {"Mode1RootAndFifth", 1, 0, 0, {48, 55}, Word(20, 0, 0), Word(20, 0, 0)},
    {"Mode1ClusterTakesFirstFittingRow", 1, 0, 0, {48, 49, 50}, Word(12, 2, 2), Word(12, 2, 2)},
    {"Mode0RootAloneBecomesMajor", 0, 0, 0, {48}, Word(0, 0, 0), Word(0, 0, 0)},
    {"Mode0RootAndFifthBecomesMajor", 0, 0, 0, {48, 55}, Word(0, 0, 0), Word(0, 0, 0)},
    {"Mode3OneKeyMajor", 3, 0, 0, {60}, Word(0, 0, 0), Word(0, 0, 0)},
    {"Mode3LowerWhiteKeySeventh", 3, 0, 0, {57, 60}, Word(12, 0, 0), Word(12, 0, 0)},
    {"Mode3LowerBlackKeyMinor", 3, 0, 0, {58, 60}, Word(7, 0, 0), Word(7, 0, 0)},
    {"Mode3BothColoursMinorSeventh", 3, 0, 0, {57, 58, 60}, Word(9, 0, 0), Word(9, 0, 0)},
    {"Mode3KeyColourBeforeTransposition", 3, 0, 1, {61, 62}, Word(12, 2, 2), Word(12, 2, 2)},
    {"Mode3KeyColourUntransposed", 3, 0, 0, {61, 62}, Word(7, 2, 2), Word(7, 2, 2)},
    {"Mode4NoChordRowBypassesMemory", 4, 0, 0, {48, 49, 50}, kdwNone, kdwNone},
    {"Mode4OctaveAboveLowestIsBass", 4, 0, 0, {52, 55, 60, 64}, Word(0, 0, 4), Word(0, 0, 4)},
    {"Mode2OctaveAboveLowestIsNotBass", 2, 0, 0, {52, 55, 60, 64}, Word(0, 0, 0), Word(0, 0, 0)},
    {"Mode4BassFlagRow", 4, 0, 0, {55, 57, 62, 66}, Word(0, 2, 7), Word(0, 2, 7)},
    {"Mode5NarrowSpanIsSingleFinger", 5, 0, 0, {48, 50}, Word(12, 2, 2), Word(12, 2, 2)},
    {"Mode5WideSpanIsFingered", 5, 0, 0, {48, 52, 55}, Word(0, 0, 0), Word(0, 0, 0)},
    {"Mode5WideSpanTwoKeysNoChord", 5, kMemOff, 0, {48, 55}, kdwNone, kdwNone},
    {"FullKeyboardTriad", 2, kFullKeyboard, 0, {48, 52, 55}, Word(0, 0, 0), Word(0, 0, 0)},
    {"FullKeyboardSplitBass", 2, kFullKeyboard, 0, {29, 52, 55, 60}, Word(0, 0, 5), Word(0, 0, 5)},
    {"FullKeyboardSplitBassAThirdBelowRefused", 2, kFullKeyboard, 0, {33, 52, 55, 60}, Word(9, 9, 9),
     Word(9, 9, 9)},
    {"FullKeyboardSus4OverBassNeedsExtendedSplitTable", 4, kFullKeyboard, 0, {29, 48, 53, 55}, Word(4, 0, 5),
     Word(4, 0, 5)},
    {"FullKeyboardSus4OverBassInMode2IsPatternMatched", 2, kFullKeyboard, 0, {29, 48, 53, 55}, Word(5, 5, 5),
     Word(5, 5, 5)},
    {"FullKeyboardScatteredKeysNoChord", 2, kFullKeyboard | kMemOff, 0, {20, 40, 60}, kdwNone, kdwNone},
    {"FullKeyboardTwoKeysNoChord", 1, kFullKeyboard | kMemOff, 0, {48, 55}, kdwNone, kdwNone},
};

INSTANTIATE_TEST_SUITE_P(ChordRecognizer, KeySetTable, ::testing::ValuesIn(kaoKeySets),
                         [](const ::testing::TestParamInfo<SKeySetCase>& rkInfo) {
                           // GoogleTest builds the test name from this string, so row names must
                           // be unique and made of letters, digits and underscores.
                           return std::string(rkInfo.param.m_pszName);
                         });

class ChordRecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CChordAnalyzer::ResetLastFullKeyboardResult();
    m_oRec.Init();
  }
  // Hands the keys over in one event list with time 0. No chord comes out of this alone: the tests
  // call Analyse themselves in place of the scheduled task run.
  void Press(std::initializer_list<int> aiKeys, BYTE byVelocity = 100) {
    CEventList oList;
    oList.On(aiKeys, byVelocity);
    m_oRec.TakeEvents(oList.Head(), oList.Tail(), 0);
  }
  void Release(std::initializer_list<int> aiKeys) {
    CEventList oList;
    oList.Off(aiKeys);
    m_oRec.TakeEvents(oList.Head(), oList.Tail(), 0);
  }
  CRecordingHost m_oHost;
  // Declared after m_oHost because it is built with a reference to it, and members are constructed
  // in declaration order.
  CChordRecognizer m_oRec{m_oHost};
};

// The second Analyse finds the same C major, so ChordOut and the posted words stay at one entry.
// What is posted is the address of the recogniser's own word, not a copy, hence the pointer
// comparison before the load.
TEST_F(ChordRecognizerTest, UnchangedChordIsSentOnceAndPostedWithItsWord) {
  Press({48, 52, 55});
  m_oRec.Analyse();
  m_oRec.Analyse();
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_byVelocity, 100);
  ASSERT_EQ(m_oHost.m_apkaPosted.size(), 1u);
  EXPECT_EQ(m_oHost.m_apkaPosted[0], m_oRec.GetCurrentChordWord());
  EXPECT_EQ(m_oHost.m_apkaPosted[0]->load(), Word(0, 0, 0));
  EXPECT_EQ(m_oHost.m_aoAlways.size(), 2u);  // the always link hears every analysis
  EXPECT_TRUE(m_oHost.m_bSuspended);
}

// Columns are mode, memory and the number of sends after two analyses; 2 means the unchanged chord
// went out again. The keys span 7 semitones, which mode 5 reads as a fingered chord, yet it still
// re-sends. With memory off, mode 3 sends once, as mode 2 does.
TEST_F(ChordRecognizerTest, SingleFingerModesResendEveryAnalysisWithMemoryOn) {
  struct {
    int nMode;
    int bMemory;
    size_t nSends;
  } const akCases[] = {{3, 1, 2}, {5, 1, 2}, {3, 0, 1}, {2, 1, 1}};
  for (const auto& rk : akCases) {
    CRecordingHost oHost;
    CChordRecognizer oRec(oHost);
    oRec.Init();
    Configure(oRec, CChordRecognizer::cfgMode, BYTE(rk.nMode));
    Configure(oRec, CChordRecognizer::cfgChordMemory, BYTE(rk.bMemory));
    CEventList oList;
    oList.On({48, 52, 55});
    oRec.TakeEvents(oList.Head(), oList.Tail(), 0);
    oRec.Analyse();
    oRec.Analyse();
    EXPECT_EQ(oHost.m_aoChordOut.size(), rk.nSends) << "mode " << rk.nMode << " memory " << rk.bMemory;
  }
}

// The sends add up as 1 for the new chord, 1 after cfgForceSend and 1 after the mode item,
// although mode 2 was already set. The last Analyse adds none, so a forced send is used up by one
// analysis.
TEST_F(ChordRecognizerTest, ForceSendAndModeChangeResendTheSameChord) {
  Press({48, 52, 55});
  m_oRec.Analyse();
  Configure(m_oRec, CChordRecognizer::cfgForceSend);
  m_oRec.Analyse();
  EXPECT_EQ(Configure(m_oRec, CChordRecognizer::cfgMode, 2), 1);
  m_oRec.Analyse();
  m_oRec.Analyse();
  EXPECT_EQ(m_oHost.m_aoChordOut.size(), 3u);
}

// One key is no chord in mode 2. With memory off that result goes out at both analyses, while a
// real chord in this mode is sent once for as long as it stays the same.
TEST_F(ChordRecognizerTest, MemoryOffSendsNoChordEvenWhenAlreadyNoChord) {
  Configure(m_oRec, CChordRecognizer::cfgChordMemory, 0);
  Press({48});
  m_oRec.Analyse();
  m_oRec.Analyse();
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 2u);
  EXPECT_EQ(m_oHost.m_aoChordOut[1].m_dwChord, kdwNone);
}

// The item writes the value memory already has, and that alone keeps the first analysis off the
// always link. That analysis arms the link again, so the second one is heard.
TEST_F(ChordRecognizerTest, ChordMemorySettingDisarmsAlwaysOutputForOneAnalysis) {
  Press({48, 52, 55});
  Configure(m_oRec, CChordRecognizer::cfgChordMemory, 1);
  m_oRec.Analyse();
  EXPECT_TRUE(m_oHost.m_aoAlways.empty());
  m_oRec.Analyse();
  EXPECT_EQ(m_oHost.m_aoAlways.size(), 1u);
}

TEST_F(ChordRecognizerTest, TranspositionMovesChordsWhenInputIsNotTransposed) {
  Configure(m_oRec, CChordRecognizer::cfgInputNotTransposed, 1);
  SetTransposition(m_oRec, 2, false);
  Press({48, 52, 55});
  m_oRec.Analyse();
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_dwChord, Word(0, 2, 2));
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_cTransposition, 2);
  EXPECT_EQ(m_oHost.LastAlways(), Word(0, 0, 0));  // the always link gets the chord as played
}

// C major sounds as 64, 55 and 48: the E and G as chord tones, then the bass C. On a change the
// note-offs come first, in ascending key order, and carry velocity 100 although the notes were
// started with 90. Key 55 is released and struck again even though both chords contain it.
TEST_F(ChordRecognizerTest, ChordNotesSoundTonesAboveBaseAndBassBelow) {
  Press({48, 52, 55}, 90);
  m_oRec.Analyse();
  const std::vector<SNote> aoOn = {{EVSC_NOTEON, 64, 90}, {EVSC_NOTEON, 55, 90}, {EVSC_NOTEON, 48, 90}};
  ASSERT_EQ(m_oHost.m_aaoNoteLists.size(), 1u);
  EXPECT_EQ(m_oHost.m_aaoNoteLists[0], aoOn);

  m_oHost.Clear();
  m_oRec.Analyse();  // equal to the played chord: no note events
  EXPECT_TRUE(m_oHost.m_aaoNoteLists.empty());

  Release({55});
  Press({55, 57});  // C6 over C: the old notes go, the new ones come, one list
  m_oRec.Analyse();
  const std::vector<SNote> aoChange = {{EVSC_NOTEOFF, 48, 100}, {EVSC_NOTEOFF, 55, 100}, {EVSC_NOTEOFF, 64, 100},
                                       {EVSC_NOTEON, 64, 100},  {EVSC_NOTEON, 55, 100},  {EVSC_NOTEON, 57, 100},
                                       {EVSC_NOTEON, 48, 100}};
  ASSERT_EQ(m_oHost.m_aaoNoteLists.size(), 1u);
  EXPECT_EQ(m_oHost.m_aaoNoteLists[0], aoChange);
}

// Keys 48 and 55 are no chord in mode 2. Memory keeps the current chord at C major and holds
// ChordOut back, while the played chord becomes null and its three notes are released. Current and
// played chord are therefore separate states.
TEST_F(ChordRecognizerTest, NoChordReleasesNotesWithMemoryOnButSendsNothing) {
  Press({48, 52, 55});
  m_oRec.Analyse();
  m_oHost.Clear();
  Release({52});
  m_oRec.Analyse();
  EXPECT_TRUE(m_oHost.m_aoChordOut.empty());
  ASSERT_EQ(m_oHost.m_aaoNoteLists.size(), 1u);
  EXPECT_EQ(m_oHost.m_aaoNoteLists[0].size(), 3u);
  EXPECT_EQ(m_oRec.GetCurrentChord().GetWord(), Word(0, 0, 0));
  EXPECT_TRUE(m_oRec.GetPlayedChord().IsNull());
}

// The chord moves by 3 - 1 = 2 semitones: root and bass go from 9 to 11, and the type stays 7. Of
// the three later calls the repeated chord is not sent but both no-chord calls are, giving 1 + 0 +
// 1 + 1 = 3.
TEST_F(ChordRecognizerTest, ExecuteChordMovesByTranspositionDifferenceAndSounds) {
  SetTransposition(m_oRec, 3, false);
  m_oRec.ExecuteChord(CChord(Word(7, 9, 9)), 80, 1);  // made in +1, we are in +3
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_dwChord, Word(7, 11, 11));
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_byVelocity, 80);
  EXPECT_EQ(m_oHost.m_apkaPosted.size(), 1u);
  EXPECT_EQ(m_oRec.GetPlayedChord().GetWord(), Word(7, 11, 11));
  m_oRec.ExecuteChord(CChord(Word(7, 9, 9)), 80, 1);
  m_oRec.ExecuteChord(CChord::NoChord(), 80, 1);
  m_oRec.ExecuteChord(CChord::NoChord(), 80, 1);
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 3u);  // no chord is always sent
  EXPECT_EQ(m_oHost.m_aoChordOut[2].m_dwChord, kdwNone);
}

TEST_F(ChordRecognizerTest, PresentChordItemUsesTaskTranspositionWhenInputTransposed) {
  SetTransposition(m_oRec, 5, false);
  BYTE abyData[12] = {};
  const DWORD dwChord = Word(0, 2, 2);
  // The chord word starts at byte 4, the velocity is byte 8, and byte 0 takes the answer. memcpy
  // is used because a byte array need not be aligned for a DWORD.
  std::memcpy(abyData + 4, &dwChord, 4);
  abyData[8] = 70;
  EXPECT_EQ(m_oRec.Configure(CChordRecognizer::cfgPresentChord, abyData, sizeof(abyData), true), 0);
  EXPECT_EQ(abyData[0], 1);
  EXPECT_EQ(m_oHost.LastChordOut(), Word(0, 2, 2));
}

// The top byte of the word is the type: 0x1E is 30, which is refused with a diagnostic and no
// send. 0xFF counts as no chord whatever the lower bytes hold, so 0xFF000123 goes out as the plain
// kdwNone.
TEST_F(ChordRecognizerTest, BadChordWordFromOutsideIsIgnored) {
  test::CaptureDiagnostics();
  m_oRec.ExecuteChord(CChord(0x1E000000u), 80, 0);  // type 30
  EXPECT_NE(test::CapturedDiagnostics().find("CRecTask::ExecuteChord - invalid chord word 0x1E000000"),
            std::string::npos);
  m_oRec.ExecuteChord(CChord(0xFF000123u), 80, 0);  // any type byte 0xFF is no chord
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_dwChord, kdwNone);
}

// Going from 0 to -1 wraps root and bass from 0 to 11, and the sounding notes drop a semitone,
// from 64 55 48 to 63 54 47. The re-send reaches the host inside Configure, without an Analyse,
// and posts nothing.
TEST_F(ChordRecognizerTest, TranspositionResendMovesCurrentAndPlayedChord) {
  Press({48, 52, 55});
  m_oRec.Analyse();
  m_oHost.Clear();
  SetTransposition(m_oRec, -1, true);
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_dwChord, Word(0, 11, 11));
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_cTransposition, -1);
  EXPECT_TRUE(m_oHost.m_apkaPosted.empty());
  EXPECT_EQ(m_oRec.GetPlayedChord().GetWord(), Word(0, 11, 11));
  const std::vector<SNote> aoNotes = {{EVSC_NOTEOFF, 48, 100}, {EVSC_NOTEOFF, 55, 100}, {EVSC_NOTEOFF, 64, 100},
                                      {EVSC_NOTEON, 63, 100},  {EVSC_NOTEON, 54, 100},  {EVSC_NOTEON, 47, 100}};
  ASSERT_EQ(m_oHost.m_aaoNoteLists.size(), 1u);
  EXPECT_EQ(m_oHost.m_aaoNoteLists[0], aoNotes);
  SetTransposition(m_oRec, 0, false);  // no re-send flag: nothing moves
  EXPECT_EQ(m_oHost.m_aoChordOut.size(), 1u);
}

// Releasing the notes leaves the played chord in place, while a reset clears it. Reset also sends
// and posts no chord, with velocity 64 rather than the 100 of the pressed keys.
TEST_F(ChordRecognizerTest, ResetAndReleaseItems) {
  Press({48, 52, 55});
  m_oRec.Analyse();
  m_oHost.Clear();
  Configure(m_oRec, CChordRecognizer::cfgReleaseNotes);
  EXPECT_EQ(m_oHost.m_nKind1, 1);
  EXPECT_EQ(m_oHost.m_aaoNoteLists.size(), 1u);
  EXPECT_EQ(m_oRec.GetPlayedChord().GetWord(), Word(0, 0, 0));

  m_oHost.Clear();
  Press({60});
  Configure(m_oRec, CChordRecognizer::cfgReset);
  ASSERT_EQ(m_oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_dwChord, kdwNone);
  EXPECT_EQ(m_oHost.m_aoChordOut[0].m_byVelocity, 64);
  EXPECT_EQ(m_oHost.m_apkaPosted.size(), 1u);
  EXPECT_TRUE(m_oRec.GetPlayedChord().IsNull());
}

TEST_F(ChordRecognizerTest, QueryItemsAndRefusals) {
  BYTE abyOne[1] = {};
  struct {
    BYTE byItem;
    BYTE byAnswer;
  } const akQueries[] = {{CChordRecognizer::cfgGetChordMemory, 1},
                         {CChordRecognizer::cfgGetBassInversion, 0},
                         {CChordRecognizer::cfgGetSettlingWindow, 30},
                         {CChordRecognizer::cfgGetMode, 2}};
  for (const auto& rk : akQueries) {
    m_oRec.Configure(rk.byItem, abyOne, 1, true);
    EXPECT_EQ(abyOne[0], rk.byAnswer) << int(rk.byItem);
  }
  // 75 ms at 10 ms a run is 7 whole runs, so the query answers 70.
  Configure(m_oRec, CChordRecognizer::cfgSettlingWindow, 75);
  m_oRec.Configure(CChordRecognizer::cfgGetSettlingWindow, abyOne, 1, true);
  EXPECT_EQ(abyOne[0], 70);  // whole level runs

  EXPECT_EQ(Configure(m_oRec, CChordRecognizer::cfgMode, 6), 0);
  m_oRec.Configure(CChordRecognizer::cfgGetMode, abyOne, 1, true);
  EXPECT_EQ(abyOne[0], 2);
  EXPECT_EQ(m_oRec.Configure(CChordRecognizer::cfgMode, nullptr, 0, false), -1);

  BYTE abyWord[4] = {};
  m_oRec.Configure(CChordRecognizer::cfgGetChord, abyWord, 4, true);
  // Nothing has been analysed yet, so the word is no chord. Its type is the highest byte, which is
  // byte 3 in little-endian memory.
  EXPECT_EQ(abyWord[3], 0xFF);
}

TEST_F(ChordRecognizerTest, ShortItemPayloadIsAPreconditionViolation) {
  BYTE abyOne[1] = {};
  EXPECT_DEATH(m_oRec.Configure(CChordRecognizer::cfgChordMemory, abyOne, 1, true), "wLength >= 2");
  EXPECT_DEATH(m_oRec.Configure(30, abyOne, 1, true), "byItem < cfgItemCount");
}

// Scheduling: the window is set as the task period (in level runs) and the task resumed.
TEST_F(ChordRecognizerTest, WindowScheduling) {
  // Each row presses a triad, then releases some keys in one event list. A press asks for 3 runs;
  // a release that counts asks for 10, which is 100 ms. In modes 0, 2 and 5 letting go of one key
  // out of three schedules nothing, whereas modes 1, 3 and 4 analyse the keys that remain. With
  // the full keyboard on, mode 4 ignores the release of 55.
  struct SCase {
    const char* pszName;
    int nMode;
    bool bFullKeyboard;
    std::vector<int> aiReleased;  // after pressing 48 52 55
    WORD wExpectedRuns;           // 0: not scheduled
  } const akCases[] = {
      {"Mode2OneOfThree", 2, false, {52}, 0}, {"Mode2Last", 2, false, {48, 52, 55}, 10},
      {"Mode0OneOfThree", 0, false, {52}, 0}, {"Mode5OneOfThree", 5, false, {52}, 0},
      {"Mode1OneOfThree", 1, false, {52}, 10}, {"Mode3OneOfThree", 3, false, {52}, 10},
      {"Mode4FullKeyboardOff", 4, false, {52}, 10}, {"Mode4FullKeyboardOutsideZone", 4, true, {55}, 0},
  };
  for (const SCase& rk : akCases) {
    CRecordingHost oHost;
    CChordRecognizer oRec(oHost);
    oRec.Init();
    Configure(oRec, CChordRecognizer::cfgMode, BYTE(rk.nMode));
    if (rk.bFullKeyboard) Configure(oRec, CChordRecognizer::cfgFullKeyboardOn);
    CEventList oOn;
    oOn.On({48, 52, 55});
    // Set by hand so that a cleared flag below can only come from TakeEvents and not from the
    // Configure calls.
    oHost.m_bSuspended = true;
    EXPECT_TRUE(oRec.TakeEvents(oOn.Head(), oOn.Tail(), 0));
    EXPECT_EQ(oHost.m_wPeriod, 3) << rk.pszName;  // 30 ms at 10 ms a run
    EXPECT_FALSE(oHost.m_bSuspended) << rk.pszName;
    // The flag and the counter start over here, because the period of 3 left by the press would
    // say nothing about the release.
    oHost.m_bSuspended = true;
    oHost.m_nPeriodSets = 0;
    CEventList oOff;
    for (int iKey : rk.aiReleased) oOff.Off({iKey});
    EXPECT_TRUE(oRec.TakeEvents(oOff.Head(), oOff.Tail(), 0));
    if (rk.wExpectedRuns) {
      EXPECT_EQ(oHost.m_wPeriod, rk.wExpectedRuns) << rk.pszName;
      EXPECT_FALSE(oHost.m_bSuspended) << rk.pszName;
    } else {
      EXPECT_EQ(oHost.m_nPeriodSets, 0) << rk.pszName;
      EXPECT_TRUE(oHost.m_bSuspended) << rk.pszName;
    }
  }
}

// A disabled recogniser still tracks held keys, so enabling it can resume the task with key 48
// known. TakeEvents returns false for a list of controller and pitch bend events, where key events
// give true.
TEST_F(ChordRecognizerTest, DisabledKeepsKeysWithoutSchedulingAndOtherEventsPassOn) {
  Configure(m_oRec, CChordRecognizer::cfgDisable);
  m_oHost.m_bSuspended = true;
  Press({48});
  EXPECT_TRUE(m_oHost.m_bSuspended);
  EXPECT_TRUE(m_oRec.GetKeys().GetHeld().Test(48));
  Configure(m_oRec, CChordRecognizer::cfgEnable);
  EXPECT_FALSE(m_oHost.m_bSuspended);  // re-armed

  CEventList oOther;
  oOther.Add(EVSC_CTRL_CHANGE, 7, 100).Add(EVSC_PITCH_B_CHANGE, 0, 64);
  EXPECT_FALSE(m_oRec.TakeEvents(oOther.Head(), oOther.Tail(), 0));
}

// At 40 ms a run the 30 ms press window divides to 0 and is raised to 1, since a period must cover
// a run. The 100 ms release window gives 100 / 40 = 2, rounded down.
TEST_F(ChordRecognizerTest, WindowIsWholeLevelRunsAndAtLeastOne) {
  m_oHost.m_iLevelMs = 40;
  Press({48});
  EXPECT_EQ(m_oHost.m_wPeriod, 1);
  Release({48});
  EXPECT_EQ(m_oHost.m_wPeriod, 2);
}

}  // namespace

namespace {

// Key 29 is pitch class 5, so the upper C major triad gets an F bass. The second Analyse sees the
// same keys and must neither change the static result nor send again. The anchor ends at 43, which
// is not a pressed key, so it cannot be read as the lowest held one.
TEST(ChordRecognizerFullKeyboardTest, UnchangedZoneKeepsTheLastResult) {
  CChordAnalyzer::ResetLastFullKeyboardResult();
  CRecordingHost oHost;
  CChordRecognizer oRec(oHost);
  oRec.Init();
  Configure(oRec, CChordRecognizer::cfgFullKeyboardOn);
  CEventList oKeys;
  oKeys.On({29, 52, 55, 60});
  oRec.TakeEvents(oKeys.Head(), oKeys.Tail(), 0);
  oRec.Analyse();
  oRec.Analyse();
  ASSERT_EQ(oHost.m_aoChordOut.size(), 1u);
  EXPECT_EQ(oHost.m_aoChordOut[0].m_dwChord, Word(0, 0, 5));
  EXPECT_EQ(CChordAnalyzer::GetLastFullKeyboardResult().GetWord(), Word(0, 0, 5));
  EXPECT_EQ(oRec.GetKeys().GetAnchor(), 43);
}

}  // namespace

namespace {

// The user interface reads the posted chord word on its own thread while recognition goes on
// writing it: every read is a whole chord word.
TEST(ChordRecognizerUiTest, PostedChordWordIsReadWholeOnAnotherThread) {
  CRecordingHost oHost;
  CChordRecognizer oRec(oHost);
  oRec.Init();
  // The two words differ in type, root, bass and tension, so a read that mixed bytes of both would
  // match neither and be counted.
  const DWORD adwChords[2] = {Word(0, 0, 0), Word(9, 11, 4, 47)};
  // Done before the thread starts: it yields the posted address and puts a known word there, so
  // the reader cannot meet an earlier value and count it as torn.
  oRec.ExecuteChord(CChord(adwChords[0]), 64, 0);
  ASSERT_EQ(oHost.m_apkaPosted.size(), 1u);
  const void* pkvPosted = oHost.m_apkaPosted[0];
  std::atomic<bool> bStop{false};
  std::atomic<int> nTorn{0};
  std::thread oUi([&] {
    while (!bStop.load()) {
      const DWORD dw = ReadPostedChord(pkvPosted);
      if (dw != adwChords[0] && dw != adwChords[1]) ++nTorn;
    }
  });
  // Alternating the words makes each call after the first a real change, as an unchanged chord
  // would not be sent again.
  for (int i = 0; i < 20000; ++i) oRec.ExecuteChord(CChord(adwChords[i & 1]), 64, 0);
  bStop = true;
  oUi.join();
  EXPECT_EQ(nTorn.load(), 0);
  EXPECT_EQ(oHost.m_apkaPosted.back(), pkvPosted);  // always the same storage
}

}  // namespace
