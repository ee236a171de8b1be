#pragma once
// What the audio engine takes of the application core, which sits above it: the metronome's
// time-signature index in the application state, the beat clock's meter, the song's meter
// from the song sequencer and the MIDI hub's sound-off of every part. One table, filled by the
// composition root before any thread starts and read without a lock after; called by
// api::metronome's callers (script, user interface, engine pump) and by the tone generator's
// test commands' callers, never on the audio thread.
namespace audio {

struct AudioPeers {
  // The metronome's time-signature index in the application state, and its store.
  int (*metronomeTimeSigIndexSetting)();
  void (*storeMetronomeTimeSigIndexSetting)(int index);
  // The beat clock's meter (denominator 1, 2, 4, 8 or 16), its snap unit and its restart.
  void (*beatClockMeter)(int numerator, int denominator);
  void (*beatClockUnit)(int denominator);
  void (*beatClockRestartAtBar)();
  // The song's meter from the song sequencer: beats per bar and the beat note.
  int (*songNumBeats)();
  int (*songBeatNote)();
  // Every part's sound off at once (the tone generator's test command 60).
  void (*allPartsSoundOff)();
};

const AudioPeers& audioPeers();
// Takes the table as given: an entry left null stays null, and start-up names it.
void installAudioPeers(const AudioPeers& rkPeers);
// Prints "[Start] AudioPeers.<entry> is not installed" for each entry left out; their count.
int reportUninstalledAudioPeers();

}  // namespace audio
