// The router API across routers: mute and unmute, panic, track rows, transposition, look-ups
// and the preconditions it asserts. Every receiver is left with no hanging note or controller.
#include "support/RouterTestKit.h"

#include "Varix/Kernel/RTEvents/TrackBase.h"

using namespace routertest;

namespace {

// 0xFF ends the list. Being listed is not enough to be sent: the panic test expects 7 and 64,
// which were used, and nothing for 66.
const BYTE kabyPanicCtrls[] = {7, 64, 66, 0xFF};

class RTRouterApiTest : public RouterTest {
 protected:
  // Src's two tracks go to Dst's tracks 0 and 1; track 0 holds two notes, sustain, a
  // program, volume and a bent pitch, track 1 one note.
  void StartHolding() {
    // A router is given by name, output tracks and input tracks; a connection by sender, receiver
    // and pairs of linked tracks.
    Start({{"Src", 2, 0}, {"Dst", 0, 2}}, {{"Src", "Dst", {{0, 0}, {1, 1}}}});
    Put("Src", {On(0, 60), On(0, 64), Cc(0, 64, 127), Cc(0, 7, 90), Bend(0, 0, 80), Pc(0, 5), On(1, 50)});
    R("Src")->Flush();
    ClearRecords();
  }
  Msgs Received() const { return m_vRecorders.back()->All(); }
};

TEST_F(RTRouterApiTest, GlobalMuteReleasesOnceAndUnmuteRestoresWhatIsStillHeld) {
  StartHolding();
  Api().SetGlobalMute(R("Src"));
  // Muting ends the notes and returns sustain and pitch bend to rest (0 and 64), but sends nothing
  // for volume and program.
  EXPECT_EQ(Received(), (Msgs{Off(0, 60), Off(0, 64), Cc(0, 64, 0), Bend(0, 0, 64), Off(1, 50)}));
  EXPECT_TRUE(Api().IsGlobalMuted(R("Src")));

  // A second mute sends nothing; while muted nothing leaves, but what is played is traced.
  ClearRecords();
  Api().SetGlobalMute(R("Src"));
  Put("Src", {On(0, 67), Off(1, 50), Cc(0, 7, 80)});
  R("Src")->Flush();
  EXPECT_TRUE(Receipts().empty());

  Api().ResetGlobalMute(R("Src"));
  EXPECT_FALSE(Api().IsGlobalMuted(R("Src")));
  // Sustain, bend and program come before the notes, so these start with their settings in place.
  // Note 50 was released while muted and does not return, 67 was started then and does; the volume
  // change to 80 is not among the events sent.
  EXPECT_EQ(Received(), (Msgs{Cc(0, 64, 127), Bend(0, 0, 80), Pc(0, 5), On(0, 60), On(0, 64), On(0, 67)}));
}

TEST_F(RTRouterApiTest, TrackMutePassesSetUpEventsAndUnmuteRestoresTheTrack) {
  StartHolding();
  Api().SetTrackMute(R("Src"), 0);
  EXPECT_EQ(Received(), (Msgs{Off(0, 60), Off(0, 64), Cc(0, 64, 0), Bend(0, 0, 64)}));
  EXPECT_TRUE(Api().IsTrackMuted(R("Src"), 0));
  EXPECT_FALSE(Api().IsTrackMuted(R("Src"), 1));

  ClearRecords();
  // While the track is muted, volume passes but notes and sustain are held back and traced.
  // Sustain goes to 0 and back to 127, so unmuting sends 127; track 1 is not affected.
  Put("Src", {On(0, 70), Cc(0, 7, 80), Cc(0, 64, 0), Cc(0, 64, 127), On(1, 51)});
  R("Src")->Flush();
  EXPECT_EQ(Received(), (Msgs{Cc(0, 7, 80), On(1, 51)}));

  ClearRecords();
  Api().ResetTrackMute(R("Src"), 0);
  EXPECT_EQ(Received(), (Msgs{Cc(0, 64, 127), Bend(0, 0, 80), Pc(0, 5), On(0, 60), On(0, 64), On(0, 70)}));
}

TEST_F(RTRouterApiTest, PanicReachesReceiversOfAMutedTrackAndLeavesItMuted) {
  Start({{"Src", 4, 0}, {"Dst", 0, 4}}, {{"Src", "Dst", {{3, 3}, {0, 0}}}});
  Put("Src", {On(3, 60), Cc(3, 7, 90), Cc(3, 64, 127), On(0, 40)});
  R("Src")->Flush();
  Api().SetTrackMute(R("Src"), 3);
  Api().SetGlobalMute(R("Src"));
  ClearRecords();

  Api().PanicReset(kabyPanicCtrls);
  // Panic goes past both mutes and sends the note-offs again, although muting had already sent
  // them. Volume returns to its default 100 and sustain to 0; track 0 used no controller and gets
  // none.
  EXPECT_EQ(Received(), (Msgs{Off(0, 40), Off(3, 60), Cc(3, 7, 100), Cc(3, 64, 0)}));
  EXPECT_TRUE(Api().IsTrackMuted(R("Src"), 3));
  EXPECT_TRUE(Api().IsGlobalMuted(R("Src")));

  // Everything was forgotten: unmuting re-sends nothing.
  ClearRecords();
  Api().ResetGlobalMute(R("Src"));
  Api().ResetTrackMute(R("Src"), 3);
  EXPECT_TRUE(Receipts().empty());
}

TEST_F(RTRouterApiTest, TrackRowsSendTheirEventsAndMuteRowsRelease) {
  StartHolding();
  // ConfigTracks asserts if no transposition has been set before, so even a transposition of 0
  // counts here.
  EXPECT_TRUE(Api().SetGlobalTranspose(R("Src"), 0));
  using SRow = CRTRouterApi::STrackConfig;
  // Controller number in the low byte, value in the high byte: 7 with 100 is 0x6407.
  const WORD awCtrls[] = {WORD(7 | 100 << 8), WORD(10 | 30 << 8)};
  // The fields are track, transposition, mute, program, number of controllers and their words. 200
  // is outside the 7-bit program range, and no program is sent for it.
  const SRow aoRows[] = {
      {1, 2, SRow::kMuteUnchanged, 7, 2, awCtrls},       // transpose, controllers, program
      {0, SRow::kTransposeUnchanged, 1, 200, 0, nullptr},  // mute: release held state
      {0, SRow::kTransposeUnchanged, 0, 200, 0, nullptr},  // unmute: nothing
      {1, SRow::kTransposeUnchanged, SRow::kMuteUnchanged, 200, 0, nullptr},  // nothing at all
  };
  Api().ConfigTracks(R("Src"), aoRows, 4);
  // The release from the mute row comes out ahead of the events for track 1, although that row
  // stands first. The unmute row clears the mute without re-sending, unlike ResetTrackMute.
  EXPECT_EQ(Received(), (Msgs{Off(0, 60), Off(0, 64), Cc(0, 64, 0), Bend(0, 0, 64), Cc(1, 7, 100), Cc(1, 10, 30),
                              Pc(1, 7)}));
  EXPECT_EQ(Api().GetTrackTranspose(R("Src"), 1), 2);
  EXPECT_FALSE(Api().IsTrackMuted(R("Src"), 0));

  ClearRecords();
  Put("Src", {On(1, 60), Off(1, 50)});
  R("Src")->Flush();
  // Note 60 goes out two semitones up, but note 50 began before the transposition and is released
  // at its own pitch.
  EXPECT_EQ(Received(), (Msgs{On(1, 62), Off(1, 50)}));
  Put("Src", {Off(1, 60)});
  R("Src")->Flush();
}

TEST_F(RTRouterApiTest, TransposeOperationsDecideTheArchitectureOnce) {
  StartHolding();
  EXPECT_FALSE(Api().IsCentralizedTransp());
  EXPECT_TRUE(Api().SetGlobalTranspose(R("Src"), 2));
  EXPECT_TRUE(Api().SetTrackTranspose(R("Src"), 0, 1));
  EXPECT_FALSE(Api().SetGlobalTranspose(R("Src"), 300));  // refused, kept
  EXPECT_EQ(Api().GetGlobalTranspose(R("Src")), 2);
  EXPECT_EQ(Api().GetMasterTranspose(R("Src"), 1), 2);
  // Global 2 plus the track's own 1 gives 3 for a new note.
  EXPECT_EQ(Api().GetNoteOnTranspose(R("Src"), 0), 3);
  EXPECT_EQ(Api().GetNoteOffTranspose(R("Src"), 0, 60), 0);  // held before the change
  Put("Src", {On(0, 62)});
  EXPECT_TRUE(Api().SetTransposeEnable(R("Src"), 0, FALSE));
  EXPECT_FALSE(Api().IsTransposeEnabled(R("Src"), 0));
  // Disabling transposition on the track removes the global part and leaves the track's own 1.
  EXPECT_EQ(Api().GetNoteOnTranspose(R("Src"), 0), 1);
  Put("Src", {Off(0, 62), Off(0, 60)});
  R("Src")->Flush();
  // A note-off uses the transposition its note-on had: 62 started at 3 and ends as 65, even after
  // the change to 1, and 60 ends as 60.
  EXPECT_EQ(Received(), (Msgs{On(0, 65), Off(0, 65), Off(0, 60)}));
}

TEST_F(RTRouterApiTest, LookUpsAndNullHandles) {
  Start({{"Src", 2, 0, CRTRouter::kSysExOutput}, {"Dst", 0, 3, CRTRouter::kSysExInput}});
  EXPECT_EQ(R("Dst"), Api().FindRouter("Dst"));
  EXPECT_EQ(Api().FindRouter("dst"), ROUTER_INVALID_HANDLE);
  EXPECT_EQ(Api().GetRouterIndex(R("Dst")), 1u);
  EXPECT_EQ(Api().GetNumOfOutputTracks(R("Src")), 2u);
  EXPECT_EQ(Api().GetNumOfInputTracks(R("Dst")), 3u);
  EXPECT_TRUE(Api().HasSysExOutput(R("Src")));
  EXPECT_FALSE(Api().HasSysExInput(R("Src")));
  EXPECT_TRUE(Api().HasSysExInput(R("Dst")));
  // Absolute numbers run on from router to router: Src's two tracks take 0 and 1.
  EXPECT_EQ(R("Dst")->GetFirstAbsTrack(), 2u);
  EXPECT_FALSE(Api().IsConnected(R("Src"), ROUTER_INVALID_HANDLE));
  EXPECT_FALSE(Api().IsConnected(ROUTER_INVALID_HANDLE, R("Dst")));
  EXPECT_EQ(Api().GetRcvTrackNumber(ROUTER_INVALID_HANDLE, R("Dst"), 0), 0xFF);
  EXPECT_EQ(Api().GetOwnerModuleName(ROUTER_INVALID_HANDLE), nullptr);
  Api().SetGlobalMute(ROUTER_INVALID_HANDLE);  // traced and ignored

  // No controller has been sent in this test, so these are defaults. For controller 3 GetCtrlValue
  // gives 0, where GetCtrlValueDefOpt gives 0xFF.
  EXPECT_EQ(Api().GetCtrlValue(R("Src"), 0, 3), 0);
  EXPECT_EQ(Api().GetCtrlValue(R("Src"), 0, 7), 100);
  EXPECT_EQ(R("Src")->GetCtrlValueDefOpt(0, 74), 64);
  EXPECT_EQ(R("Src")->GetCtrlValueDefOpt(0, 3), 0xFF);

  EXPECT_NE(Api().SetTranspEvalStrategy("DrumModeAndProgramDepending"), 0);
  EXPECT_EQ(Api().SetTranspEvalStrategy("DrumModeDepending"), 0);
  EXPECT_EQ(Api().SetLocTranspEvalStrategy(nullptr), 0);
  EXPECT_NE(Api().SetLocTranspEvalStrategy("Never"), 0);
}

TEST_F(RTRouterApiTest, MonitorsMirrorWhatAttachedTracksSend) {
  StartHolding();
  Api().CreateMonitors(2);
  EXPECT_EQ(Api().GetAttachedMonitor(R("Src"), 0), nullptr);
  Api().AttachMonitor(R("Src"), 0, 1);
  EXPECT_EQ(Api().GetAttachedMonitor(R("Src"), 0), Api().GetMonitor(1));
  // Controller 0 is the MSB of bank select, so its value shows up in m_byBankMSB. Monitor 0 has no
  // track attached and stays at 0.
  Put("Src", {Cc(0, 0, 3), Cc(0, 11, 99), Pc(0, 9)});
  R("Src")->Flush();
  const CRTRouterApi::CTrackMonitor& roMonitor = *Api().GetMonitor(1);
  EXPECT_EQ(roMonitor.m_abyCtrlValues[11], 99);
  EXPECT_EQ(roMonitor.m_byProgram, 9);
  EXPECT_EQ(roMonitor.m_byBankMSB, 3);
  EXPECT_EQ(Api().GetMonitor(0)->m_abyCtrlValues[11], 0);
  Api().DetachMonitor(R("Src"), 0);
  EXPECT_EQ(Api().GetAttachedMonitor(R("Src"), 0), nullptr);
}

// ---- Preconditions the API asserts

struct SDeathCase {
  const char* m_pszName;
  void (*m_pfnRun)();
  const char* m_pszMatch;
};
void PrintTo(const SDeathCase& ro, std::ostream* pos) { *pos << ro.m_pszName; }

class RTRouterApiDeathTest : public RouterTest, public ::testing::WithParamInterface<SDeathCase> {
 public:
  using RouterTest::Start;
  static void StartPair() {
    s_poSelf->Start({{"Src", 2, 0}, {"Dst", 0, 2}}, {{"Src", "Dst", {{0, 0}}}});
  }
  // The cases are plain function pointers and cannot capture the fixture, so they reach it through
  // this pointer, which SetUp fills before the case runs.
  static RTRouterApiDeathTest* s_poSelf;

 protected:
  void SetUp() override {
    RouterTest::SetUp();
    s_poSelf = this;
  }
};
RTRouterApiDeathTest* RTRouterApiDeathTest::s_poSelf = nullptr;

CRTRouterApiInstance& TheApi() { return CRTRouterApiInstance::Instance(); }
CRTRouter* Find(const char* psz) { return TheApi().FindRouter(psz); }

const SDeathCase kDeathCases[] = {
    {"TooManyRouters",
     [] {
       static std::vector<std::string> s_vNames;
       std::vector<SRouterSpec> v;
       // The strings are complete before c_str() is taken, since growth of the vector could move
       // them and leave the specs with dangling pointers.
       for (int i = 0; i < 33; ++i) s_vNames.push_back("R" + std::to_string(i));
       for (const std::string& s : s_vNames) v.push_back({s.c_str(), 0, 0});
       RTRouterApiDeathTest::s_poSelf->Start(v);
     },
     "kMaxNumOfRouterIdx"},
    {"TooManyAbsoluteTracks", [] { RTRouterApiDeathTest::s_poSelf->Start({{"A", 128, 0}, {"B", 127, 0}}); },
     "AbsMaxTracksNumber"},
    {"SecondUnlink",
     [] {
       RTRouterApiDeathTest::StartPair();
       TheApi().Unlink(Find("Src"), Find("Dst"), 0);
       TheApi().Unlink(Find("Src"), Find("Dst"), 0);
     },
     "m_abyRemap"},
    {"SecondConnect",
     [] {
       RTRouterApiDeathTest::StartPair();
       TheApi().Connect(Find("Src"), Find("Dst"), CRTRouterApi::eOutputEnabled);
     },
     "!poExistingOut"},
    {"LinkSenderTrackOutOfRange",
     [] {
       RTRouterApiDeathTest::StartPair();
       TheApi().Link(Find("Src"), Find("Dst"), 200, 0);
     },
     "bySenderTrack < hSender->m_kuNumTracksOut"},
    {"LinkReceiverTrackOutOfRange",
     [] {
       RTRouterApiDeathTest::StartPair();
       // Sender track 1 is valid and still unlinked, so the check on receiver track 2, one past
       // Dst's last, is the one that fires.
       TheApi().Link(Find("Src"), Find("Dst"), 1, 2);
     },
     "byLocalTrack < m_kuNumTracksIn"},
    {"LinkWithoutConnection",
     [] {
       RTRouterApiDeathTest::StartPair();
       TheApi().Link(Find("Src"), Find("Src"), 0, 0);
     },
     "IsConnected"},
    {"ConfigTracksBeforeAnyTranspose",
     [] {
       RTRouterApiDeathTest::StartPair();
       const CRTRouterApi::STrackConfig oRow{0, 0, 0x80, 200, 0, nullptr};
       TheApi().ConfigTracks(Find("Src"), &oRow, 1);
     },
     "OnConfigTracks"},
    {"MonitorsTwice",
     [] {
       TheApi().CreateMonitors(1);
       TheApi().CreateMonitors(1);
     },
     "!m_paoMonitors"},
    {"MonitorOutOfRange",
     [] {
       TheApi().CreateMonitors(1);
       TheApi().GetMonitor(1);
     },
     "uNumMonitor < m_uNumOfMonitors"},
    {"TrackOutOfRange",
     [] {
       RTRouterApiDeathTest::StartPair();
       TheApi().SetTrackMute(Find("Src"), 2);
     },
     "uTrackNumber < m_kuNumTracksOut"},
    {"InhibitNullReceiver",
     [] {
       RTRouterApiDeathTest::StartPair();
       TheApi().InhibitConnection(Find("Src"), ROUTER_INVALID_HANDLE, true);
     },
     "hReceiver != ROUTER_INVALID_HANDLE"},
};

TEST_P(RTRouterApiDeathTest, Dies) { EXPECT_DEATH(GetParam().m_pfnRun(), GetParam().m_pszMatch); }

// The case name becomes part of the test name, so it has to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Preconditions, RTRouterApiDeathTest, ::testing::ValuesIn(kDeathCases),
                         [](const ::testing::TestParamInfo<SDeathCase>& ro) { return ro.param.m_pszName; });

}  // namespace
