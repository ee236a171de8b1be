// The arranger router in a running kernel, linked to MIDI out as the built-in
// configuration links it: style tracks 0-7 arrive on MIDI out's tracks 9, 10, 8, 11-15.
#include "support/RouterTestKit.h"

#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"
#include "support/KernelHarness.h"

using namespace routertest;

namespace {

// One class plays both roles: the instance name "Arranger" gives a CArrangerRouter, any other name
// a plain CRTRouter. The cast of R("Arranger") in SetUp relies on this.
class CArrRouterModule : public CModule {
 public:
  explicit CArrRouterModule(const char* pszName) : CModule(pszName) {}
  void Init() override {
    if (std::string(GetName()) == "Arranger") {
      AddTask(new CArrangerRouter(this));
    } else {
      AddTask(new CRTRouter(this, 0, CRTRouter::kSysExNone, 0, 16));
    }
  }
  void Prepare() override {}
  void Start() override {}
};

class CArrRouterFactory : public CModuleFactory {
 public:
  // This name must match the first field of the rows passed to StartKernel, which is how those
  // rows reach Create.
  CArrRouterFactory() : CModuleFactory("ArrRouterTestFactory") {}
  CModule* Create(const char* pszInstanceName, const void*, int32_t) override {
    return new CArrRouterModule(pszInstanceName);
  }
};

// Handed to StartKernel as a callback, so that the factory is registered before the modules that
// name it are created.
void RegisterFactory() {
  MMainRTRouter();
  CSystemApi::Get().RegisterModuleFactory(new CArrRouterFactory());
}

const std::vector<SLinkRow> kArrangerToMidiOut = {
    {"Arranger", "MidiOut", {{0, 9}, {1, 10}, {2, 8}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 15}}}};

class ArrRouterTest : public RouterTest {
 protected:
  void SetUp() override {
    RouterTest::SetUp();
    m_vSpecs = {{"Arranger", 8, 8}, {"MidiOut", 0, 16}};
    test::StartKernel({{"ArrRouterTestFactory", "Arranger", nullptr}, {"ArrRouterTestFactory", "MidiOut", nullptr}},
                      &RegisterFactory);
    m_bStarted = true;
    Api().CreateOutputTracks();
    for (const char* pszName : {"Arranger", "MidiOut"}) {
      m_vRecorders.push_back(new CRecorder(*R(pszName)));
      R(pszName)->SetChannelEventsProcessor(m_vRecorders.back());
    }
    Wire(kArrangerToMidiOut);
    m_poRouter = static_cast<CArrangerRouter*>(R("Arranger"));
  }
  CArrTrackBase& Track(unsigned u) { return *m_poRouter->GetArrTrack(u); }

  CArrangerRouter* m_poRouter = nullptr;
};

TEST_F(ArrRouterTest, StyleTracksReachMidiOutAsLinked) {
  for (unsigned u = 0; u < 8; ++u) {
    EXPECT_EQ(Track(u).GetGlueMode(), 2u);
    EXPECT_FALSE(Track(u).GetGlueNotes().IsPrepared());
  }
  Put("Arranger", {On(0, 36), On(1, 60), On(2, 40), On(3, 64), On(7, 67)});
  // Put leaves the notes on the arranger's tracks. Flush sends them over the link, where track 2
  // becomes 8 while key 40 stays as it was.
  m_poRouter->Flush();
  EXPECT_EQ(Rec("MidiOut").All(), (Msgs{On(9, 36), On(10, 60), On(8, 40), On(11, 64), On(15, 67)}));
}

TEST_F(ArrRouterTest, HeldNotesAreResentOnlyWhereGlueIsOn) {
  Put("Arranger", {On(0, 36), On(2, 40), On(3, 64), SndOn(4, 50)});
  m_poRouter->Flush();
  ClearRecords();
  // The tracks start in mode 2, and 0 turns glue off. Track 0's note and track 4's sound are
  // therefore not resent, which leaves tracks 2 and 3, seen as 8 and 11.
  Track(0).SetGlueMode(0);
  Track(4).SetGlueMode(0);
  m_poRouter->ResendNotesOn();
  m_poRouter->ResendSoundsOn();
  m_poRouter->Flush();
  EXPECT_EQ(Rec("MidiOut").All(), (Msgs{On(8, 40), On(11, 64)}));
}

TEST_F(ArrRouterTest, TracedPresetsResentAndFlushed) {
  Track(2).PutPreset({100, 1, 2, 33});
  m_poRouter->Flush();
  ClearRecords();
  m_poRouter->ResendTracedPresets();
  Msgs oExpected;
  // The outputs follow source tracks 0-7, not their own numeric order. Track 2 repeats its preset
  // with the first field, 100, sent last as controller 11; the tracks given no preset send just
  // that controller, at 127.
  for (BYTE byOut : {9, 10, 8, 11, 12, 13, 14, 15}) {
    if (byOut == 8) {
      for (const SMsg& ro : {Cc(8, 0, 1), Cc(8, 32, 2), Pc(8, 33), Cc(8, 11, 100)}) oExpected.push_back(ro);
    } else {
      oExpected.push_back(Cc(byOut, 11, 127));
    }
  }
  EXPECT_EQ(Rec("MidiOut").All(), oExpected);
}

TEST_F(ArrRouterTest, GlueRepitchSwitchReachesEveryTrack) {
  // Off is checked before on, so the result does not depend on the initial setting.
  m_poRouter->SetGlueRepitch(false);
  for (unsigned u = 0; u < 8; ++u) EXPECT_FALSE(Track(u).GetGlueNotes().GetRepitch());
  m_poRouter->SetGlueRepitch(true);
  for (unsigned u = 0; u < 8; ++u) EXPECT_TRUE(Track(u).GetGlueNotes().GetRepitch());
}

TEST_F(ArrRouterTest, GlueRepitchTravelsToMidiOut) {
  Put("Arranger", {On(3, 60), On(3, 67)});
  m_poRouter->Flush();
  ClearRecords();
  // PrepareGlue has to come before the trace: 60 and 67 are then the old notes, against which
  // ApplyGlueNotes sets the newly traced 69 and 60.
  Track(3).PrepareGlue();
  // The new chord's notes, traced silently as a pattern seek traces them.
  CLinkedEvent* poEvents = MakeList({On(3, 69), On(3, 60)});
  for (CLinkedEvent* po = poEvents; po; po = po->Next()) Track(3).GetNoteTransposer().TraceNoteOn(*po);
  // Freed after the loop, because the loop follows Next() through these same events.
  CLinkedEvent::FreeListChMsg(poEvents);
  Track(3).ApplyGlueNotes();
  m_poRouter->Flush();
  // One repitch, 67 to 69 on track 11 (read as code, track, new key, velocity); C sustains.
  EXPECT_EQ(Rec("MidiOut").All(), (Msgs{{EVSC_NOTE_REPITCH, 11, 69, 100}}));
}

}  // namespace
