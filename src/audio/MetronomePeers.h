#pragma once
// What the metronome API takes of its neighbours, each in one place: the time-signature index
// of the application state, the beat clock's meter, and the song's meter from the sequencer.
namespace audio {

// The metronome's time-signature index in the application state, and its store.
int metronomeTimeSigIndexSetting();
void storeMetronomeTimeSigIndexSetting(int index);
// The beat clock's meter (denominator 1, 2, 4, 8 or 16), its snap unit and its restart.
void beatClockMeter(int numerator, int denominator);
void beatClockUnit(int denominator);
void beatClockRestartAtBar();
// The song's meter from the song sequencer: beats per bar and the beat note.
int songNumBeats();
int songBeatNote();
// Tests: a meter answered in place of the sequencer's (one the sequencer would refuse, too);
// -1, -1 asks the sequencer again.
void overrideSongMeter(int beats, int beatNote);

}  // namespace audio
