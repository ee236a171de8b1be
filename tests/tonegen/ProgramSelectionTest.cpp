// Program selection over the fixture's sounds: GM, GS and XG bank translation, factory
// variations, user banks, drum kits, the empty program, and the effect settings a program
// carries into effect group 1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/PumpHandOff.h"
#include "audio/fx/CFx.h"
#include "audio/fx/FxEffectGroup.h"
#include "tests/tonegen/ToneGeneratorKit.h"
#include "tonegen/TgFxLink.h"

namespace {

using tgkit::Generator;
using tgkit::padded;

// It is -2 because -1 is a real expectation, the list index of a part without a program.
constexpr int kKeep = -2;  // the expectation does not check this field
// The list index expected when the selection is valid but the fixture has no such program. Rows
// that use it leave the name unchecked.
constexpr int kNone = 0xFFFF;

// The bank and program as sent, before any translation.
struct Select { int part, msb, lsb, program; };
// The bank values are those read back afterwards, which translation may have rewritten: GS MSB 8
// with LSB 0 on program 4 reads back as 121 and 1.
struct Expect {
  const char* name;  // null: not checked
  int msb, lsb, program;  // controllers 0 and 32 and the program number after the selection
  int drum, rhythm, tag, index;
};
// The earlier selections matter where the result depends on the part's state, such as whether it
// is still a rhythm part or which bank tag it had.
struct Case {
  const char* what;
  std::vector<Select> before;  // selections made first
  Select select;
  Expect expect;
};

// The bank controllers have to precede the program change, which is what applies them. The render
// then lets the generator process the queued messages, so that its state can be read.
void selectByMessages(Generator& g, const Select& s) {
  g.cc(s.part, 0, static_cast<uint8_t>(s.msb));
  g.cc(s.part, 32, static_cast<uint8_t>(s.lsb));
  g.midi(0xC0, s.part, static_cast<uint8_t>(s.program));
  g.render();
}

// Compares the generator's state for the selected part with the row. The drum flag and the kit
// pointer must agree, and the change mark must be set in every case, even when the bank selects
// nothing.
void check(const Generator& g, const Case& c) {
  const int p = c.select.part;
  const Expect& e = c.expect;
  if (e.name) { EXPECT_EQ(g.name(p), padded(e.name)) << c.what; }
  if (e.msb != kKeep) { EXPECT_EQ(g.tg->controllers[p][0], e.msb) << c.what; }
  if (e.lsb != kKeep) { EXPECT_EQ(g.tg->controllers[p][32], e.lsb) << c.what; }
  if (e.program != kKeep) { EXPECT_EQ(g.tg->program[p], e.program) << c.what; }
  EXPECT_EQ(g.tg->partIsDrumKit[p], e.drum) << c.what;
  EXPECT_EQ(g.tg->partDrumKit[p] != nullptr, e.drum != 0) << c.what;
  EXPECT_EQ(g.tg->rhythmPart[p], e.rhythm) << c.what;
  EXPECT_EQ(g.tg->partBankTag[p], e.tag) << c.what;
  EXPECT_EQ(g.tg->partProgramIndex[p], e.index) << c.what;
  EXPECT_EQ(g.tg->programChanged[p], 1) << c.what;
}

// List positions of the fixture: Sine 0, Sine Octave 1, Saw 2, ..., One Shot 5, Fx Program 8,
// Fixture Kit 9, Click Kit 10.
const std::vector<Case> kCases = {
    {"MSB 0 on rhythm part 9 selects the kit", {}, {9, 0, 0, 0}, {"Fixture Kit", 120, 0, 0, 1, 1, 0, 9}},
    {"MSB 0 on part 0 selects the melodic program", {}, {0, 0, 0, 0}, {"Sine", 121, 0, 0, 0, 0, 0, 0}},
    {"GS MSB 8 is the first variation", {}, {0, 8, 0, 4}, {"One Shot", 121, 1, 4, 0, 0, 0, 5}},
    {"GS MSB 16 is the second", {}, {0, 16, 0, 4}, {"One Shot", 121, 2, 4, 0, 0, 0, 5}},
    {"GS MSB 1 is no variation of program 4", {}, {0, 1, 0, 4}, {"One Shot", 121, 0, 4, 0, 0, 0, 5}},
    {"XG LSB 45 is the second variation", {}, {0, 0, 45, 4}, {"One Shot", 121, 2, 4, 0, 0, 0, 5}},
    {"XG LSB 99 is none", {}, {0, 0, 99, 4}, {"One Shot", 121, 0, 4, 0, 0, 0, 5}},
    {"GS MSB 3 on program 125 is within 9", {}, {0, 3, 0, 125}, {nullptr, 121, 3, 125, 0, 0, 0, kNone}},
    {"GS MSB 10 on program 125 is beyond", {}, {0, 10, 0, 125}, {nullptr, 121, 0, 125, 0, 0, 0, kNone}},
    {"variation beyond vari plays variation 0", {}, {0, 121, 3, 0}, {"Sine", 121, 3, 0, 0, 0, 0, 0}},
    {"variation 1", {}, {0, 121, 1, 0}, {"Sine Octave", 121, 1, 0, 0, 0, 0, 1}},
    {"LSB 66 is silent and keeps the tag", {{0, 121, 64, 1}}, {0, 121, 66, 0}, {"Empty", 121, 66, 0, 0, 0, 1, 1}},
    {"kit map: program 51 plays kit 116", {}, {9, 120, 0, 51}, {nullptr, 120, 0, 51, 1, 1, 0, kNone}},
    {"kit map: program 100 plays kit 0", {}, {9, 120, 0, 100}, {"Fixture Kit", 120, 0, 100, 1, 1, 0, 9}},
    {"kit 64", {}, {9, 120, 0, 64}, {"Click Kit", 120, 0, 64, 1, 1, 0, 10}},
    {"MSB 127 is the drum bank", {}, {4, 127, 5, 64}, {"Click Kit", 120, 0, 64, 1, 1, 0, 10}},
    {"MSB 62 is the drum bank with its LSB", {}, {4, 62, 0, 0}, {"Fixture Kit", 120, 0, 0, 1, 1, 0, 9}},
    {"MSB 56 is the melodic bank", {}, {4, 56, 1, 0}, {"Sine Octave", 121, 1, 0, 0, 0, 0, 1}},
    {"a rhythm part selecting MSB 121 stops being one", {}, {9, 121, 0, 1}, {"Saw", 121, 0, 1, 0, 0, 0, 2}},
    {"then MSB 0 is melodic", {{9, 121, 0, 1}}, {9, 0, 0, 2}, {"Square", 121, 0, 2, 0, 0, 0, 3}},
    {"and MSB 127 makes it a rhythm part again", {{9, 121, 0, 1}, {9, 127, 0, 0}}, {9, 0, 0, 64},
     {"Click Kit", 120, 0, 64, 1, 1, 0, 10}},
    {"any MSB on a rhythm part is the drum bank", {}, {9, 8, 0, 64}, {"Click Kit", 120, 0, 64, 1, 1, 0, 10}},
    {"XG SFX: MSB 64 selects a variation of programs 120-127", {}, {0, 64, 0, 16}, {nullptr, 121, 1, 121, 0, 0, 0, kNone}},
    {"XG SFX of program 85", {}, {0, 64, 0, 85}, {nullptr, 121, 6, 125, 0, 0, 0, kNone}},
    {"MSB 126 selects nothing", {{0, 121, 64, 1}}, {0, 126, 0, 0}, {"Empty", kKeep, kKeep, kKeep, 0, 0, 0, -1}},
    {"user bank 1", {}, {0, 121, 64, 1}, {"User Blip", 121, 64, 1, 0, 0, 1, 1}},
    {"user bank 1 beyond its count plays program 0", {}, {0, 121, 64, 5}, {"User Tri", 121, 64, 5, 0, 0, 1, 0}},
    {"user bank 2", {}, {0, 121, 65, 0}, {"User Layer", 121, 65, 0, 0, 0, 2, 0}},
    {"user drum bank", {}, {3, 120, 64, 0}, {"User Kit", 120, 64, 0, 1, 1, 3, 0}},
    {"drum bank above the user drum bank", {{3, 120, 64, 0}}, {3, 120, 65, 0}, {"Empty", 120, 65, 0, 0, 0, 3, 0}},
};

TEST(ProgramSelection, BankTranslationAndSelection) {
  for (const Case& c : kCases) {
    // A new generator for each row, so a part's state comes only from the row's own earlier
    // selections.
    Generator g;
    for (const Select& s : c.before) selectByMessages(g, s);
    selectByMessages(g, c.select);
    check(g, c);
  }
}

TEST(ProgramSelection, SetPartProgramTakesTheSamePathAndIgnoresOtherParts) {
  for (const Case& c : kCases) {
    Generator g;
    // There is no render in this loop: the direct call must leave the same state as the messages
    // do, and by the time it returns.
    for (const Select& s : c.before) g.tg->setPartProgram(s.part, s.msb, s.lsb, s.program);
    g.tg->setPartProgram(c.select.part, c.select.msb, c.select.lsb, c.select.program);
    check(g, c);
  }
  Generator g;
  // Part numbers past the end and below zero must touch no part. Program 1 is used because its
  // name, Saw, would give away a part that had taken it.
  g.tg->setPartProgram(20, 121, 0, 1);
  g.tg->setPartProgram(-1, 121, 0, 1);
  for (int p = 0; p < tonegen::kTgParts; ++p) EXPECT_NE(g.name(p), padded("Saw"));
}

TEST(ProgramSelection, AnEmptyUserBankGivesTheEmptyProgram) {
  Generator g(tgkit::dataWithoutUserBanks());
  // One selection for each user bank: the two melodic banks and the drum bank. The last is made on
  // rhythm part 9, which must lose its kit as well. Unlike the silent banks in the table above,
  // these reset the tag to 0 and the index to -1.
  for (const Select& s : {Select{0, 121, 64, 0}, Select{1, 121, 65, 3}, Select{9, 120, 64, 0}}) {
    selectByMessages(g, s);
    EXPECT_EQ(g.name(s.part), padded("Empty")) << s.part;
    EXPECT_EQ(g.tg->partDrumKit[s.part], nullptr);
    EXPECT_EQ(g.tg->partIsDrumKit[s.part], 0);
    EXPECT_EQ(g.tg->partBankTag[s.part], 0);
    EXPECT_EQ(g.tg->partProgramIndex[s.part], -1);
  }
}

TEST(ProgramSelection, AProgramOutsideTheLoadedTablesGivesTheEmptyProgram) {
  // A global number past the program directory ("prgo" of program 7 moved beyond every block).
  auto data = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
  // The directory holds 6 * 128 = 768 global numbers, 0 to 767, so 771 lies past its end. The edit
  // is made on a copy, which keeps the shared fixture as it was for the other tests.
  data->firstGlobal.at(tgkit::kFxProgram) = 6 * 128 + 3;
  Generator g(data);
  selectByMessages(g, {0, 121, 0, tgkit::kFxProgram});
  EXPECT_EQ(g.name(0), padded("Empty"));
  EXPECT_EQ(g.tg->partProgramIndex[0], -1);
}

TEST(ProgramSelection, ProgramEffectsLoadIntoGroup1Once) {
  // The recorder returns this value from loading a variation, and the generator must pass it on as
  // the last argument of setEffectType, whether it is 0 or 1.
  for (int loadResult : {0, 1}) {
    Generator g;
    g.fx.loadResult = loadResult;
    // Arms the part of a program change that loads effects. It works once: the next program that
    // carries effects clears it.
    g.tg->takeProgramEffects = 1;
    g.midi(0xC0, 2, tgkit::kFxProgram);
    g.render();
    // The order is part of the expectation: each slot's variation is loaded before its effect type
    // is set, because the type call needs the load's result, and the level of group 1 comes last.
    const std::vector<tgkit::FxCall> expected = {{"loadVariation", 2, 52},
                                                 {"setEffectType", 2, 52, loadResult},
                                                 {"loadVariation", 3, 16},
                                                 {"setEffectType", 3, 16, loadResult},
                                                 {"setChainLevel", 1, 90}};
    EXPECT_EQ(g.fx.calls, expected);
    // The comparison above does not stop the test, so this guards the indexing below against a
    // shorter list.
    ASSERT_EQ(g.fx.calls.size(), expected.size());
    EXPECT_EQ(g.fx.calls[0].packed.bytes[0], 1);
    EXPECT_EQ(g.fx.calls[0].packed.bytes[15], 16);
    EXPECT_EQ(g.fx.calls[2].packed.bytes[0], 16);
    // Controllers 93 and 91 are the chorus and reverb sends, which the program sets for its own
    // part along with the routing below.
    EXPECT_EQ(g.tg->controllers[2][93], 33);
    EXPECT_EQ(g.tg->controllers[2][91], 77);
    EXPECT_EQ(g.tg->partToMainBus[2], 0);
    EXPECT_EQ(g.tg->takeProgramEffects, 0);
    // With the flag cleared, a second program change must make no effect calls and must leave the
    // part's routing as the first one set it.
    g.fx.calls.clear();
    g.midi(0xC0, 2, 1);
    g.render();
    EXPECT_TRUE(g.fx.calls.empty());
    EXPECT_EQ(g.tg->partToMainBus[2], 0);
  }
}

TEST(ProgramSelection, ProgramEffectsReachTheEffectsProcessor) {
  audio::CFx fx;
  // Built without a function to post work with, this link applies the effects within the render
  // call, so the checks can follow directly.
  tonegen::CTgFxLink link(fx);
  tonegen::STgOptions options;
  options.soundData = tgkit::fixtureData();
  options.effects = &link;
  tonegen::CToneGenerator tg(options);
  // Set before the message, since the program change reads it when render processes the queue.
  tg.takeProgramEffects = 1;
  tg.putMidiMessage(0xC0, 5, tgkit::kFxProgram, 0, 0);
  tgkit::Buses buses;
  tg.render(nullptr, buses.table, 64);
  EXPECT_EQ(fx.program(2).effectNumber, 52);
  EXPECT_EQ(fx.program(3).effectNumber, 16);
  // The program's level of 90 is stored as a fraction of 256, so 90 / 256 = 0.3515625 is expected.
  EXPECT_FLOAT_EQ(fx.chainLevel(2), 90.0f / 256.0f);
  EXPECT_EQ(fx.variations().staging(2).packed.bytes[3], 4);
  EXPECT_EQ(fx.variations().staging(3).packed.effectNumber, 16);
  // Zero means that the slot runs on the parameters the program brought along, not on the effect's
  // defaults.
  EXPECT_EQ(fx.variations().staging(2).useDefaults, 0);
}

// The tone generator over the effects processor, handing programs' effects back to the pump's
// side as the program does.
struct HandingBack {
  // The order of the members matters. The link refers to the processor and the generator's options
  // point to the link, so each must be built before the next one and destroyed after it.
  audio::CFx fx;
  // The second argument is how the link passes work on: it is posted to run between pump cycles
  // and is not applied on the thread that renders.
  tonegen::CTgFxLink link{fx, &app::postBetweenPumpCycles};
  tonegen::CToneGenerator tg{Options(link)};
  // Static, because it runs in a member's initializer, before the object is complete. It keeps
  // only the link's address, not a copy.
  static tonegen::STgOptions Options(tonegen::ITgEffects& effects) {
    tonegen::STgOptions options;
    options.soundData = tgkit::fixtureData();
    options.effects = &effects;
    return options;
  }
};

// The staging records belong to the pump's side: a program's effects taken on the audio
// thread wait there untouched until the pump's next hand-over runs them, and the processor
// takes the slots' changes at its next block.
TEST(ProgramSelection, ProgramEffectsTakenOnTheAudioThreadAreAppliedBetweenPumpCycles) {
  HandingBack engine;
  audio::CFx& fx = engine.fx;
  tonegen::CToneGenerator& tg = engine.tg;
  const tonegen::CTgFxLink& link = engine.link;
  tgkit::Buses buses;
  // The audio thread: a block of the tone generator and the effects processor.
  const auto fnBlock = [&] {
    // A thread of its own stands in for the audio thread. Joining it at once means the block is
    // finished, and its writes are visible here, before the test goes on.
    std::thread([&] {
      tg.render(nullptr, buses.table, 64);
      fx.process(buses.table, buses.table, 64);
    }).join();
  };
  // A first block and hand-over run anything posted at the start, so that what the checks below
  // see comes from this program change alone.
  fnBlock();
  app::runHandedOverWork();
  tg.takeProgramEffects = 1;
  tg.putMidiMessage(0xC0, 5, tgkit::kFxProgram, 0, 0);
  fnBlock();
  // The audio thread has already taken the request, even though the records below are still empty.
  // The effects are now waiting as posted work.
  EXPECT_EQ(0, tg.takeProgramEffects);
  EXPECT_EQ(0, fx.variations().staging(2).packed.effectNumber);  // not on the audio thread
  EXPECT_EQ(0, fx.variations().staging(3).packed.effectNumber);
  app::runHandedOverWork();  // this thread is the pump's
  EXPECT_EQ(52, fx.variations().staging(2).packed.effectNumber);
  EXPECT_EQ(4, fx.variations().staging(2).packed.bytes[3]);
  EXPECT_EQ(16, fx.variations().staging(3).packed.effectNumber);
  EXPECT_EQ(0, fx.variations().staging(2).useDefaults);
  // The hand-over filled the staging record only. The processor still holds its old slot until it
  // runs its next block.
  EXPECT_EQ(0, fx.program(2).effectNumber);  // the processor's at its next block
  fnBlock();
  EXPECT_EQ(52, fx.program(2).effectNumber);
  EXPECT_EQ(16, fx.program(3).effectNumber);
  EXPECT_FLOAT_EQ(fx.chainLevel(2), 90.0f / 256.0f);
  // The link counts program effects it could not hand over; a single one must never be among them.
  EXPECT_EQ(0u, link.lostProgramEffects());
}

// Under ThreadSanitizer: the audio thread takes programs' effects while the user interface
// applies effect groups to the same slots, with no pump running (the main thread's idle loop
// runs what the audio thread posts): every staging record is written one change at a time.
TEST(ProgramSelection, ProgramEffectsAndEffectGroupsFromOtherThreadsShareNoRecord) {
  HandingBack engine;
  audio::CFx& fx = engine.fx;
  tonegen::CToneGenerator& tg = engine.tg;
  const tonegen::CTgFxLink& link = engine.link;
  // Read by both loops and written by this thread, hence atomic.
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    // The buffers belong to this thread alone, so the only state it shares with the others is the
    // engine's.
    tgkit::Buses buses;
    while (!stop) {
      tg.render(nullptr, buses.table, 64);
      fx.process(buses.table, buses.table, 64);
      std::this_thread::yield();
    }
  });
  // Plays the main thread's idle loop. Without it the work the audio thread posts would pile up,
  // as no pump runs here.
  std::thread idle([&] {
    while (!stop) {
      app::runPostedWorkWithoutPump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // One more pass for work posted between the loop's last pass and the stop.
    app::runPostedWorkWithoutPump();
  });
  audio::SEffectGroup group{};
  group.bytes[1] = 41;
  group.bytes[19] = 43;
  for (int i = 0; i < 200; ++i) {
    // The flag is used up by each program change that takes effects, so it has to be set again
    // every round.
    tg.takeProgramEffects = 1;
    tg.putMidiMessage(0xC0, 5, tgkit::kFxProgram, 0, 0);
    // Group 1 covers the slots the program's effects go to, so both writers aim at the same
    // records. A new thread each round makes the caller neither the audio nor the idle thread, and
    // the join keeps these calls one at a time.
    std::thread([&] { app::runBetweenPumpCycles([&] { audio::applyEffectGroup(fx, 1, group); }); }).join();
    // Ten short pauses in the 200 rounds, at 0, 20 and so on up to 180, give the other two threads
    // time to get in between.
    if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  // Both threads use the engine and the flag by reference, so they must have ended before the
  // counter is read and before those objects go out of scope.
  audio.join();
  idle.join();
  EXPECT_EQ(0u, link.lostProgramEffects());
}

}  // namespace
