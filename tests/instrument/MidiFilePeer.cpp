/*
 * Turns CSV text into MIDI files and MIDI files into message lists by running external programs
 * through the shell, and builds altered file images in memory. Both conversions put a temporary
 * file beside the given path and remove it whether or not the program succeeded. That directory
 * must therefore be writable, and two conversions of the same kind on one path must not overlap.
 */
#include "instrument/MidiFilePeer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace instrument {
namespace {

// Debian's interpreter, where python3-mido is installed (a PATH may name another one first).
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kCsvmidi = "/usr/bin/csvmidi";

// Plays the file as a player would and prints each channel message: seconds, then its bytes.
constexpr const char* kMidoReader =
    "import sys, mido\n"
    "t = 0.0\n"
    "for m in mido.MidiFile(sys.argv[1]):\n"
    "    t += m.time\n"
    "    if not m.is_meta and m.type != 'sysex':\n"
    "        print('%.6f %s' % (t, ' '.join('%02x' % b for b in m.bytes())))\n";

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out.flush());
}

// Keeps spaces and shell characters in a path literal. The path itself must hold no single quote,
// which would end the quoting early.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The command's standard output; false when it did not end with status 0.
bool run(const std::string& command, std::string& out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  // Reads to the end of the output before waiting for the command, so the child cannot block on a
  // full pipe.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0;
}

}  // namespace

std::string midiPeersMissing() {
  std::string missing;
  if (access(kCsvmidi, X_OK) != 0) missing += "midicsv ";
  // Only a real import shows that the module is installed for this interpreter.
  if (std::system((std::string(kPython) + " -c 'import mido' 2>/dev/null").c_str()) != 0) missing += "python3-mido ";
  return missing;
}

bool writeMidiFile(const std::string& path, const std::string& csv) {
  const std::string source = path + ".csv";
  std::string ignored;
  const bool ok = writeText(source, csv) && run(std::string(kCsvmidi) + " " + quoted(source) + " " + quoted(path), ignored);
  std::remove(source.c_str());
  return ok;
}

std::vector<FileMessage> readMidiFile(const std::string& path) {
  const std::string script = path + ".read.py";
  std::string text;
  const bool ok = writeText(script, kMidoReader) && run(std::string(kPython) + " " + quoted(script) + " " + quoted(path), text);
  std::remove(script.c_str());
  std::vector<FileMessage> out;
  // Output printed before a failure is dropped. A file without channel messages gives the same
  // empty result.
  if (!ok) return out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    FileMessage m{};
    fields >> m.seconds;
    // Reads into unsigned because extraction into uint8_t would take single characters: "0.500000
    // 90 3c 64" becomes 0.5 and the bytes 90 3C 64.
    for (unsigned byte; fields >> std::hex >> byte;) m.bytes.push_back(uint8_t(byte));
    out.push_back(m);
  }
  return out;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out.flush());
}

std::vector<uint8_t> withChunkAfter(const std::vector<uint8_t>& smf, int chunks, const char tag[4],
                                    const std::vector<uint8_t>& payload) {
  size_t at = 0;
  // Each chunk is a 4-byte tag, a big-endian 4-byte length and the data, so a header chunk of
  // length 6 moves the position to 14.
  for (int i = 0; i < chunks && at + 8 <= smf.size(); ++i)
    at += 8 + (size_t(smf[at + 4]) << 24 | size_t(smf[at + 5]) << 16 | size_t(smf[at + 6]) << 8 | size_t(smf[at + 7]));
  std::vector<uint8_t> chunk(tag, tag + 4);
  const size_t n = payload.size();
  for (int shift : {24, 16, 8, 0}) chunk.push_back(uint8_t(n >> shift));
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  // A length that runs past the end is clamped here, which appends the new chunk instead.
  std::vector<uint8_t> out(smf.begin(), smf.begin() + long(std::min(at, smf.size())));
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), smf.begin() + long(std::min(at, smf.size())), smf.end());
  return out;
}

}  // namespace instrument
