// mkstylefix: writes the fixture styles as the chord-variation files the application loads
// at start ("TM-62_defaultCV.bin" with Fixture Pop, "TM-62_extraCV.bin" with Fixture Waltz,
// both with the demo's glue notes).
//   mkstylefix [-o DIR]     (DIR defaults to the current folder)

#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

bool WriteStyleFile(const std::string& rkPath, const char* pkszName,
                    const stylefix::CStyleBuilder& rkBuilder) {
  stylefix::CChoVarFile oFile;
  std::vector<uint8_t> abyResource = rkBuilder.Build();
  const size_t uSize = abyResource.size();
  oFile.AddResource(pkszName, std::move(abyResource));
  if (!oFile.WriteFile(rkPath)) {
    std::fprintf(stderr, "mkstylefix - cannot write %s\n", rkPath.c_str());
    return false;
  }
  std::printf("%s: \"%s\", %zu bytes\n", rkPath.c_str(), pkszName, uSize);
  return true;
}

}  // namespace

int main(int iArgc, char** ppszArgv) {
  std::string sFolder = ".";
  for (int i = 1; i < iArgc; ++i) {
    if (std::strcmp(ppszArgv[i], "-o") == 0 && i + 1 < iArgc) {
      sFolder = ppszArgv[++i];
    } else {
      std::fprintf(stderr, "usage: mkstylefix [-o DIR]\n");
      return 2;
    }
  }
  try {
    const bool bOk =
        WriteStyleFile(sFolder + "/TM-62_defaultCV.bin", stylefix::kPopStyleName, stylefix::MakeDemoPopStyle()) &&
        WriteStyleFile(sFolder + "/TM-62_extraCV.bin", stylefix::kWaltzStyleName, stylefix::MakeDemoWaltzStyle());
    return bOk ? 0 : 1;
  } catch (const std::exception& rkError) {
    std::fprintf(stderr, "%s\n", rkError.what());
    return 1;
  }
}
