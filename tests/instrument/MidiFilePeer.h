#pragma once
// MIDI files as equipment of other makers writes and reads them: midicsv's csvmidi compiles a
// file from its CSV text (track, absolute time, record type, values), and python3-mido reads
// one back as it would play it. Neither is the instrument's, nor the project's own fixture
// builder: they are the cross-check peers of the song rows.
#include <cstdint>
#include <string>
#include <vector>

namespace instrument {

// One message of a file as mido plays it: the seconds from the file's start (its tempo map
// applied, the tracks merged) and the bytes (a note-off as the file wrote it, 8n or 9n vv 00).
struct FileMessage {
  double seconds;
  std::vector<uint8_t> bytes;
};

// Empty when both peers are there, else what is missing (scripts/test installs both).
std::string midiPeersMissing();
// csvmidi of the text into the file; false when csvmidi refuses it.
bool writeMidiFile(const std::string& path, const std::string& csv);
// The channel messages of the file, in the order and at the times mido plays them; empty when
// mido cannot read it.
std::vector<FileMessage> readMidiFile(const std::string& path);

// A file's bytes, and a chunk of another tag put in after the given number of chunks (the
// header counts as the first).
std::vector<uint8_t> fileBytes(const std::string& path);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> withChunkAfter(const std::vector<uint8_t>& smf, int chunks, const char tag[4],
                                    const std::vector<uint8_t>& payload);

}  // namespace instrument
