// mkpresetfix: writes the preset files of the demo board: "TM-62_StylePerformanceAll.bin"
// (one performance of each fixture style: Pop at 100 BPM, Waltz at 84), "TM-62_extraStyles.bin"
// (Pop at 140, numbered after them), "TM-62_KeyboardSetAll.bin" (three keyboard sets) and
// "TM-62_MusicStyle.bin" (two music styles).
//   mkpresetfix [-o DIR]     (DIR defaults to the current folder)

#include <cstdio>
#include <cstring>
#include <string>

#include "presetfix/DemoPresets.h"

namespace {

// The fixture styles of tools/stylefix: resource 0 and resource 1.
constexpr int kResources = 2;

bool Write(const std::string& rkPath, const std::vector<uint8_t>& rkvBytes, const char* pszWhat) {
  if (!presetfix::WriteBytes(rkPath, rkvBytes)) {
    std::fprintf(stderr, "mkpresetfix - cannot write %s\n", rkPath.c_str());
    return false;
  }
  std::printf("%s: %s, %zu bytes\n", rkPath.c_str(), pszWhat, rkvBytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sFolder = ".";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      sFolder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: mkpresetfix [-o DIR]\n");
      return 2;
    }
  }
  const bool bOk =
      Write(sFolder + "/TM-62_StylePerformanceAll.bin", presetfix::MakeDemoStylePerformanceFile().Encode(),
            "2 style performances") &&
      Write(sFolder + "/TM-62_extraStyles.bin", presetfix::MakeDemoExtraStyleFile().Encode(), "1 style performance") &&
      Write(sFolder + "/TM-62_KeyboardSetAll.bin", presetfix::MakeKeyboardSetFile(3).Encode(), "3 keyboard sets") &&
      Write(sFolder + "/TM-62_MusicStyle.bin", presetfix::MakeMusicStyleFile(2, kResources).Encode(), "2 music styles");
  return bOk ? 0 : 1;
}
