#pragma once
// What the three preset loaders share: a chunk file opened for one load, chunks entered by
// tag, and counted runs read straight into their place. A count comes from what the file
// holds of its chunk, never from the length alone, so a lying length neither reserves nor
// reads beyond the file. The first problem of a file is printed, once:
// "[Preset] <path>: <what>".
#include <cstdint>
#include <string>
#include <vector>

#include "Utility/ChunkFile.h"

namespace presets {

class CPresetFile {
 public:
  explicit CPresetFile(const char* pszPath);
  bool isOpen() const { return m_oFile.isOpen(); }

  // Finds and enters the chunk; a missing chunk is reported unless it is optional, and so is
  // a length that claims more than the file holds.
  bool enter(const char* pszTag, bool bOptional = false);
  // How many whole items of this size the rest of the entered chunk holds in the file.
  uint32_t heldItems(uint32_t uItemSize);
  // Reads up to n items straight into pvTo; answers how many were read whole.
  uint32_t readItems(void* pvTo, uint32_t uItemSize, uint32_t n);
  bool skip(uint32_t uBytes);
  // The PXS names of an entered "pxsn" chunk: a skipped word, then 16-byte names.
  void readPxsNames(std::vector<std::string>& rvNames);

  // Reports once per file.
  void report(const std::string& rksWhat);

 private:
  ChunkFile m_oFile;
  std::string m_sPath;
  bool m_bReported = false;
};

}  // namespace presets
