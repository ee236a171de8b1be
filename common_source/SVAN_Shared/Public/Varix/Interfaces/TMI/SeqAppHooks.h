#pragma once
// What the sequence handler tells the application: the tempo of its wheel, for the song
// sequencer, and every position it reports.

// Limits the tempo to 30..240 BPM and keeps the song sequencer in step; answers its tick
// increment per millisecond, which the engine ignores.
int songSequencerSetTempo(int nBpm);
void notifySongPosition(int nMeasure, int nBeat, int nTick, int nNumerator, int nDenomExp);
// The song sequencer's tempo in BPM (120 until set).
int songSequencerGetTempo();
