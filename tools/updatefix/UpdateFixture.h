#pragma once
// The update files' fixture builder, an encoder of its own: "SYSTEM.BIN" (chunks "head",
// "info" with the model code, the version and the MD5 of the "data" payload, then "data": the
// program file) and "UPDATE.BIN" (chunk "info" with the version and the MD5 of the container,
// then "data": the 1024-byte container path prefix and the container). Containers are zip
// archives made by the zip tool with a password; digests come from libmd.
#include <cstdint>
#include <string>
#include <vector>

namespace updatefix {

using Bytes = std::vector<uint8_t>;

// The container password of the instrument's update packages.
constexpr const char* kContainerPassword = "4b7d2e19-a3c6-4f08-9e51-d26c7a0f3b84";

struct SystemBin {
  Bytes program;
  uint32_t head[3] = {1, 100, 0};
  uint32_t modelCode = 52600;
  uint32_t major = 1, minor = 0;
  bool withHead = true, withInfo = true, withData = true;
  // Written in place of the data's digest when set.
  bool wrongDigest = false;
};
Bytes encode(const SystemBin& file);

struct UpdateBin {
  uint32_t word0 = 0;
  uint32_t version = 100;
  std::string prefix;  // written into the 1024-byte field, zero-filled; see noZero
  bool noZero = false;  // fills the whole field with the prefix's bytes repeated, no zero byte
  Bytes container;
  bool withInfo = true, withData = true;
  bool wrongDigest = false;
};
Bytes encode(const UpdateBin& file);

Bytes md5(const Bytes& bytes);

// zip -r -y -P PASSWORD out.zip ENTRIES..., run in folder (no shell: the arguments as they
// stand). Entries are paths relative to the folder; -y keeps symbolic links as links. The
// archive's bytes; empty when zip failed.
Bytes zipFolder(const std::string& folder, const std::vector<std::string>& entries, const std::string& password);

// Renames an entry in an archive's local header and central directory: the new name must be as
// long as the old one (names are not covered by the encryption or the CRC). False when the
// name is not there twice.
bool renameEntry(Bytes& archive, const std::string& from, const std::string& to);

bool writeFile(const std::string& path, const Bytes& bytes);
bool readFile(const std::string& path, Bytes& bytes);

}  // namespace updatefix
