// mkupdatefix: writes the update files of the host board.
//   mkupdatefix system OUT PROGRAM [MAJOR MINOR]
//   mkupdatefix update OUT PREFIX VERSION FOLDER PASSWORD_FILE|- ENTRY...
// The password is read from a file, so that it never shows in the process list; "-" takes the
// instrument's own.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "updatefix/UpdateFixture.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "system" && (argc == 4 || argc == 6)) {
    updatefix::SystemBin file;
    if (!updatefix::readFile(argv[3], file.program)) return std::fprintf(stderr, "mkupdatefix: cannot read %s\n", argv[3]), 1;
    if (argc == 6) {
      file.major = uint32_t(std::strtoul(argv[4], nullptr, 10));
      file.minor = uint32_t(std::strtoul(argv[5], nullptr, 10));
    }
    return updatefix::writeFile(argv[2], updatefix::encode(file)) ? 0 : 1;
  }
  if (mode == "update" && argc >= 8) {
    std::string password = updatefix::kContainerPassword;
    std::ifstream in(argv[6]);
    if (std::string(argv[6]) != "-" && !std::getline(in, password))
      return std::fprintf(stderr, "mkupdatefix: cannot read the password file\n"), 1;
    updatefix::UpdateBin file;
    file.prefix = argv[3];
    file.version = uint32_t(std::strtoul(argv[4], nullptr, 10));
    file.container = updatefix::zipFolder(argv[5], std::vector<std::string>(argv + 7, argv + argc), password);
    if (file.container.empty()) return std::fprintf(stderr, "mkupdatefix: zip failed\n"), 1;
    return updatefix::writeFile(argv[2], updatefix::encode(file)) ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: mkupdatefix system OUT PROGRAM [MAJOR MINOR]\n"
               "       mkupdatefix update OUT PREFIX VERSION FOLDER PASSWORD_FILE|- ENTRY...\n");
  return 2;
}
