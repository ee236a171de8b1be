/*
 * Builds the variation file in memory as three chunks and stores it by way of a temporary file.
 * Encode keeps names and data records in the order of the variations and works the damage settings
 * in as it goes, the cut last. WriteFile stores whatever Encode returns, damaged or not.
 */
#include "fxfix/FxVariationFile.h"

#include <cstdio>
#include <unistd.h>

namespace fxfix {
namespace {

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

void PutDWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& payload,
              int64_t lengthOverride) {
  PutTag(out, tag);
  // The stated length includes the 8 bytes of tag and length: the 4-byte version gives 12. An
  // override changes this number alone, and the payload still goes out whole.
  PutDWord(out, lengthOverride >= 0 ? uint32_t(lengthOverride) : uint32_t(payload.size() + 8));
  out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

std::vector<uint8_t> CFxVariationFile::Encode() const {
  std::vector<uint8_t> version_, names, data;
  PutDWord(version_, version);
  for (const SVariation& v : variations) {
    for (std::size_t i = 0; i < 18; ++i) names.push_back(i < v.name.size() ? uint8_t(v.name[i]) : 0);
    names.push_back(v.effectNumber);
    names.push_back(v.flags);
  }
  // Guards the unsigned subtraction: 3 missing of 2 gives 0, not a huge count.
  const std::size_t dataRecords =
      variations.size() > dataRecordsMissing ? variations.size() - dataRecordsMissing : 0;
  for (std::size_t k = 0; k < dataRecords; ++k) {
    data.insert(data.end(), variations[k].packed.begin(), variations[k].packed.end());
    data.push_back(variations[k].effectNumber);
  }
  std::vector<uint8_t> out;
  PutChunk(out, "epvd", version_, -1);
  PutChunk(out, "name", names, nameLengthOverride);
  PutChunk(out, "data", data, dataLengthOverride);
  if (truncateAt >= 0 && std::size_t(truncateAt) < out.size()) out.resize(std::size_t(truncateAt));
  return out;
}

bool CFxVariationFile::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> bytes = Encode();
  const std::string temp = path + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The call stands before ok so that it runs even after a failure; fclose below must, or the
  // handle leaks.
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace fxfix
