// Note handling through the ring and render: stealing, mono priorities and legato,
// exclusive drum groups, drum keys without note-off, sostenuto, key-off elements and a
// four-element note under full polyphony.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "tests/tonegen/VoiceKit.h"

namespace {

using tonegen::CTgVoicePool;
using voicekit::Synth;

// The fixture with the first program's flags and first element's delay index changed, and a
// four-element program 8 ("Four").
std::shared_ptr<const tonegen::SoundData> patched(uint8_t flags, uint8_t delayIndex = 0) {
  // The change is made on a freshly loaded set of its own, so the data the unpatched cases use
  // keeps its flags and its program list.
  soundfix::SoundSet set = tgkit::fixtureSet();
  soundfix::Element sine;
  sine.wave = sine.softWave = soundfix::Wave{0, false};
  set.programs.push_back({"Four", 8, 0, {sine, sine, sine, sine}});
  auto d = std::make_shared<tonegen::SoundData>();
  soundkit::load(soundfix::writeSoundFiles(set), *d);
  // The lookup returns a const pointer into the loaded program image, and the cast lets the two
  // writes below change that image in place. They have to come before the data is returned, since
  // callers share it as const.
  uint8_t* record = const_cast<uint8_t*>(d->factoryProgram(d->firstGlobalNumber(0)));
  record[16] = flags;
  // Elements follow the program head directly, so this is byte 8 of the first element. A later
  // element would need further steps of the element size.
  record[tonegen::kProgramHeadSize + 8] = delayIndex;
  return d;
}

// Returns the lowest matching voice, or -1 when there is none. A voice marked as ending is skipped
// even while its state is still sounding, so a note that was stolen or cut counts as gone at once.
// Check for -1 before using the result as an index.
int voiceOf(CTgVoicePool& pool, int channel, int key) {
  for (int v = 0; v < tonegen::kTgVoices; ++v) {
    const auto& voice = pool.voice(v);
    if (voice.state == tonegen::Tg_VoiceSounding && !voice.ending && voice.channel == channel && voice.key == key) return v;
  }
  return -1;
}

// Uses the same test as voiceOf, but collects keys. Several voices on one key appear once, so this
// shows which notes sound and not how many voices they take.
std::set<int> soundingKeys(CTgVoicePool& pool, int channel) {
  std::set<int> keys;
  for (int v = 0; v < tonegen::kTgVoices; ++v) {
    const auto& voice = pool.voice(v);
    if (voice.state == tonegen::Tg_VoiceSounding && !voice.ending && voice.channel == channel) keys.insert(voice.key);
  }
  return keys;
}

// One scenario: the sound data its synth is built on and the steps to run, checks included.
struct Case {
  const char* name;
  std::shared_ptr<const tonegen::SoundData> data;
  std::function<void(Synth&)> run;
};

TEST(NoteHandling, TheCasesOfTheTable) {
  // Bits of the program's flag byte. patched() writes the whole byte, so a bit left out is
  // cleared: mono with legato and last-note priority is 0x2C, and mono alone, 0x04, gives low-note
  // priority.
  constexpr uint8_t kMono = 0x04, kLegato = 0x08, kLast = 0x20;
  const Case cases[] = {
      {"a 65th note steals the oldest", tgkit::fixtureData(),
       [](Synth& s) {
         // Keys 0 to 63 take all 64 voices in order, key 0 on voice 0. The 65th note must
         // therefore land on voice 0, while key 1 on voice 1 plays on.
         for (int k = 0; k < 64; ++k) s.noteOn(0, k);
         s.settle();
         EXPECT_EQ(s.sounding(), 64);
         s.noteOn(0, 100);
         s.settle();
         EXPECT_EQ(s.pool().voice(0).key, 100);
         EXPECT_EQ(voiceOf(s.pool(), 0, 0), -1);
         EXPECT_NE(voiceOf(s.pool(), 0, 1), -1);
       }},
      {"with the damper down a released note is stolen first", tgkit::fixtureData(),
       [](Synth& s) {
         s.cc(0, 64, 127);
         for (int k = 0; k < 64; ++k) s.noteOn(0, k);
         // Key 10 sits on voice 10 and is neither the oldest nor silent. Only its release can make
         // it the first choice, so the next note must take voice 10 and leave key 0 alone.
         s.noteOff(0, 10);
         s.settle();
         EXPECT_NE(voiceOf(s.pool(), 0, 10), -1);  // the damper holds it
         s.noteOn(0, 100);
         s.settle();
         EXPECT_EQ(s.pool().voice(10).key, 100);
         EXPECT_NE(voiceOf(s.pool(), 0, 0), -1);
       }},
      {"mono, last-note priority: the held note comes back with the last velocity", tgkit::fixtureData(),
       [](Synth& s) {
         // Mono is set on the part here, not through the program's flags as in the cases below.
         s.tg->partPolyMode[0] = 2;
         s.noteOn(0, 60, 100);
         s.settle();
         s.noteOn(0, 64, 50);
         s.settle();
         EXPECT_EQ(soundingKeys(s.pool(), 0), std::set<int>{64});
         s.noteOff(0, 64);
         s.settle();
         EXPECT_EQ(soundingKeys(s.pool(), 0), std::set<int>{60});
         // Key 60 was struck at 100, yet it returns with 50, the velocity of the note that was
         // just released.
         EXPECT_EQ(s.pool().voice(voiceOf(s.pool(), 0, 60)).velocity, 50);
       }},
      {"mono legato retunes without a new attack", patched(kMono | kLegato | kLast),
       [](Synth& s) {
         s.noteOn(0, 60);
         s.settle();
         const int v = voiceOf(s.pool(), 0, 60);
         ASSERT_GE(v, 0);
         // Pitch offsets count 256 to the semitone, so going from key 60 to 64 must add 4 * 256 =
         // 1024, and going back must restore this value exactly.
         const int32_t offset = s.pool().voice(v).offset;
         s.noteOn(0, 64);
         s.render(64);
         // The same voice number under the new key shows that the note was retuned and not started
         // on another voice.
         EXPECT_EQ(voiceOf(s.pool(), 0, 64), v);
         EXPECT_EQ(s.pool().voice(v).offset - offset, 4 * 256);
         // Voices are kept in groups of four: v / 4 picks the group and v % 4 the lane inside it.
         EXPECT_GT(s.pool().group(v / 4).amplitude.current[v % 4], 1000);  // still at its level
         s.noteOff(0, 64);
         s.render(64);
         EXPECT_EQ(voiceOf(s.pool(), 0, 60), v);
         EXPECT_EQ(s.pool().voice(v).offset, offset);
       }},
      {"mono, low-note priority: a higher note changes nothing", patched(kMono),
       [](Synth& s) {
         s.noteOn(0, 60);
         s.settle();
         s.noteOn(0, 64);
         s.settle();
         EXPECT_EQ(soundingKeys(s.pool(), 0), std::set<int>{60});
       }},
      {"an exclusive hi-hat cuts the open hi-hat of its own part only", tgkit::fixtureData(),
       [](Synth& s) {
         // The bank controller alone does not change the part; the program change after it does.
         s.cc(10, 0, 120);
         s.program(10, 0);  // part 10 plays the kit too
         s.noteOn(9, 46);
         s.noteOn(10, 46);
         s.settle();
         ASSERT_EQ(soundingKeys(s.pool(), 9), std::set<int>{46});
         s.noteOn(9, 44);
         s.settle();
         EXPECT_EQ(soundingKeys(s.pool(), 9), std::set<int>{44});
         EXPECT_EQ(soundingKeys(s.pool(), 10), std::set<int>{46});
       }},
      {"a drum key without note-off ends with its sample", tgkit::fixtureData(),
       [](Synth& s) {
         s.noteOn(9, 36);
         s.settle();
         // The kit marks this key as one that ignores note-off, so half a second's worth of checks
         // is not needed: 512 frames later the voice must still be there and not in stage 4, the
         // release.
         s.noteOff(9, 36);
         s.render(512);
         const int v = voiceOf(s.pool(), 9, 36);
         ASSERT_GE(v, 0);
         EXPECT_NE(s.pool().voice(v).ampEnv.stage, 4);  // not released
         // One second at 32 kHz, long enough for the sample to run out. The node count shows that
         // the voice gave back what it held, too.
         s.render(32000);
         EXPECT_EQ(s.sounding(), 0);
         EXPECT_EQ(s.pool().activeNodes(), 0);
       }},
      {"sostenuto holds the keys down when it is pressed, not later ones", tgkit::fixtureData(),
       [](Synth& s) {
         s.noteOn(0, 60);
         s.noteOn(0, 64);
         // The order matters: 60 and 64 are down when the pedal goes down, and 67 is struck after
         // it. All three are released with the pedal down, but only 67 may die away.
         s.cc(0, 66, 127);
         s.noteOff(0, 60);
         s.noteOff(0, 64);
         s.noteOn(0, 67);
         s.noteOff(0, 67);
         s.settle();
         EXPECT_NE(s.pool().voice(voiceOf(s.pool(), 0, 60)).ampEnv.stage, 4);
         EXPECT_NE(s.pool().voice(voiceOf(s.pool(), 0, 64)).ampEnv.stage, 4);
         s.render(32000);
         EXPECT_EQ(soundingKeys(s.pool(), 0), (std::set<int>{60, 64}));
         s.cc(0, 66, 0);
         s.render(32000);
         EXPECT_EQ(s.sounding(), 0);
       }},
      {"an element of delay index 97 sounds only at release", patched(0, 97),
       [](Synth& s) {
         s.noteOn(0, 60);
         // A full second with the key held must start no voice and leave the bus at exactly zero,
         // which rules out a voice that is merely very quiet.
         s.render(32000);
         EXPECT_EQ(s.sounding(), 0);
         EXPECT_EQ(voicekit::rms(s.bus[4]), 0.0);
         s.noteOff(0, 60);
         s.clear();
         s.render(2048);
         EXPECT_EQ(s.sounding(), 1);
         EXPECT_GT(voicekit::rms(s.bus[4]), 0.01);
       }},
      {"a four-element note under full polyphony gets four voices", patched(0),
       [](Synth& s) {
         // Part 0 fills the pool first, so the four elements on part 1 can only sound by taking
         // four of its voices. The total stays at 64.
         for (int k = 0; k < 64; ++k) s.noteOn(0, k);
         s.settle();
         s.program(1, 8);
         s.noteOn(1, 72);
         s.settle();
         std::set<int> elements;
         for (int v = 0; v < tonegen::kTgVoices; ++v)
           if (s.pool().voice(v).channel == 1 && s.pool().voice(v).state == tonegen::Tg_VoiceSounding)
             elements.insert(s.pool().voice(v).element);
         EXPECT_EQ(elements, (std::set<int>{0, 1, 2, 3}));
         EXPECT_EQ(s.sounding(), 64);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Synth s(c.data);
    // Each case gets a new synth, so no controller or voice carries over. A failed ASSERT leaves
    // only its own lambda, and the remaining cases still run.
    c.run(s);
  }
}

}  // namespace
