// mkfxfix: writes the demo board's effect variation file, "TM-62_FxProgVariation.bin".
//   mkfxfix [-o DIR]     (DIR defaults to the current folder)

#include <cstdio>
#include <cstring>
#include <string>

#include "fxfix/FxVariationFile.h"

int main(int argc, char** argv) {
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: mkfxfix [-o DIR]\n");
      return 2;
    }
  }
  fxfix::CFxVariationFile file;
  file.variations = fxfix::DemoVariations();
  const std::string path = dir + "/TM-62_FxProgVariation.bin";
  if (!file.WriteFile(path)) {
    std::fprintf(stderr, "mkfxfix - cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%s: %zu variation(s)\n", path.c_str(), file.variations.size());
  return 0;
}
