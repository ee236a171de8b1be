// Writes the seed inputs of a fuzz harness into a folder, one file each: the starting corpus
// of a fuzz run.
//
//   mkfuzzseeds HARNESS FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/Seeds.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s HARNESS FOLDER\n", argv[0]);
    return 2;
  }
  unsigned uIndex = 0;
  for (const fuzz::TInput& rkvSeed : fuzz::SeedsFor(argv[1])) {
    const std::string sPath = std::string(argv[2]) + "/seed-" + std::to_string(uIndex++);
    std::ofstream oOut(sPath, std::ios::binary);
    oOut.write(reinterpret_cast<const char*>(rkvSeed.data()), static_cast<std::streamsize>(rkvSeed.size()));
    if (!oOut) {
      std::fprintf(stderr, "mkfuzzseeds: cannot write %s\n", sPath.c_str());
      return 1;
    }
  }
  return uIndex > 0 ? 0 : 1;
}
