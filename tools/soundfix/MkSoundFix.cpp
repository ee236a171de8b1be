// mksoundfix [-o DIR] [--sf2 FILE]: writes the demo set's seven sound-data files into DIR (default:
// the current folder), and with --sf2 the same sounds as a SoundFont for other synthesizers.
#include <cstdio>
#include <cstring>
#include <string>

#include "soundfix/Sf2Writer.h"
#include "soundfix/SoundSet.h"

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".", sf2;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--sf2") == 0 && i + 1 < argc) {
      sf2 = argv[++i];
    } else {
      std::fprintf(stderr, "usage: mksoundfix [-o DIR] [--sf2 FILE]\n");
      return 2;
    }
  }
  const soundfix::SoundSet set = soundfix::demoSoundSet();
  for (const auto& [name, bytes] : soundfix::writeSoundFiles(set)) {
    if (!writeFile(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "mksoundfix: cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  if (!sf2.empty() && !writeFile(sf2, soundfix::writeSf2(set))) {
    std::fprintf(stderr, "mksoundfix: cannot write %s\n", sf2.c_str());
    return 1;
  }
  return 0;
}
