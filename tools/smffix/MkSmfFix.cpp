// mksmffix: writes the demo board's demo songs and their list: "demo/DemoSong_1.mid",
// "demo/DemoSong_2.mid" and "demoSongList.csv" (name, colon, the board path, CR LF a line).
//   mksmffix [-o DIR]     (DIR, the preset folder, defaults to the current folder)

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "smffix/SmfFixture.h"

int main(int argc, char** argv) {
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: mksmffix [-o DIR]\n");
      return 2;
    }
  }
  mkdir((dir + "/demo").c_str(), 0755);
  std::string list;
  for (int n = 1; n <= 2; ++n) {
    const std::string name = "DemoSong_" + std::to_string(n) + ".mid";
    const std::string path = dir + "/demo/" + name;
    if (!smffix::WriteFile(path, smffix::Encode(smffix::DemoSong(n)))) {
      std::fprintf(stderr, "mksmffix - cannot write %s\n", path.c_str());
      return 1;
    }
    list += std::string(n == 1 ? "Demo One" : "Demo Two") + ":/home/root/tmp/demo/" + name + "\r\n";
  }
  const std::vector<uint8_t> bytes(list.begin(), list.end());
  if (!smffix::WriteFile(dir + "/demoSongList.csv", bytes)) {
    std::fprintf(stderr, "mksmffix - cannot write %s/demoSongList.csv\n", dir.c_str());
    return 1;
  }
  std::printf("%s/demoSongList.csv: 2 demo song(s)\n", dir.c_str());
  return 0;
}
