// Runs a fuzz harness over its seeds and over every file of the folders given, one input
// after the other in this process, as a fuzz run would; fails at the first input that stops
// the process.
//
//   replay-<harness> [FOLDER...]
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/Seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize);

namespace {

std::vector<std::string> FilesOf(const std::string& rkFolder) {
  std::vector<std::string> vFiles;
  if (DIR* poDir = opendir(rkFolder.c_str())) {
    while (const dirent* pkoEntry = readdir(poDir))
      if (pkoEntry->d_name[0] != '.') vFiles.push_back(rkFolder + "/" + pkoEntry->d_name);
    closedir(poDir);
  }
  std::sort(vFiles.begin(), vFiles.end());
  return vFiles;
}

void Run(const fuzz::TInput& rkvInput) { LLVMFuzzerTestOneInput(rkvInput.data(), rkvInput.size()); }

}  // namespace

int main(int argc, char** argv) {
  unsigned uCount = 0;
  for (const fuzz::TInput& rkvSeed : fuzz::SeedsFor(FUZZ_HARNESS)) {
    Run(rkvSeed);
    ++uCount;
  }
  for (int i = 1; i < argc; ++i) {
    for (const std::string& rkFile : FilesOf(argv[i])) {
      std::ifstream oIn(rkFile, std::ios::binary);
      const fuzz::TInput vInput((std::istreambuf_iterator<char>(oIn)), std::istreambuf_iterator<char>());
      std::fprintf(stderr, "replay %s\n", rkFile.c_str());
      Run(vInput);
      ++uCount;
    }
  }
  std::fprintf(stderr, "%s: %u inputs replayed\n", FUZZ_HARNESS, uCount);
  return uCount > 0 ? 0 : 1;
}
