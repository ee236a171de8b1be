// Chord-variation resource file: the chunk file the application loads at start and turns
// into the engine's resource table. An "info" chunk with one 24-byte entry per resource
// (bytes 0-3 unused, written 0; bytes 4-7 the payload length; bytes 8-23 a 16-byte block
// holding the style's name, zero-padded) and a "data" chunk with the payloads back to back.
// Chunk lengths include their 8-byte header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stylefix {

constexpr uint32_t kInfoEntrySize = 24;
constexpr uint32_t kNameBlockSize = 16;

class CChoVarFile {
 public:
  // The name is kept in the 16-byte block with at least one terminating zero, so at
  // most 15 characters.
  void AddResource(const std::string& rkName, std::vector<uint8_t> abyPayload);
  size_t Count() const { return m_atEntries.size(); }

  std::vector<uint8_t> Encode() const;
  // Writes Encode() to the path; false when the file cannot be written.
  bool WriteFile(const std::string& rkPath) const;

 private:
  struct SEntry {
    std::string sName;
    std::vector<uint8_t> abyPayload;
  };
  std::vector<SEntry> m_atEntries;
};

}  // namespace stylefix
