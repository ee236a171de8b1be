#include "updatefix/UpdateFixture.h"

#include <md5.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace updatefix {
namespace {

void putWord(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void putChunk(Bytes& out, const char* tag, const Bytes& payload) {
  out.insert(out.end(), tag, tag + 4);
  putWord(out, uint32_t(payload.size() + 8));
  out.insert(out.end(), payload.begin(), payload.end());
}

Bytes digestOrWrong(const Bytes& bytes, bool wrong) {
  Bytes d = md5(bytes);
  if (wrong) d[0] ^= 0xFF;
  return d;
}

}  // namespace

Bytes md5(const Bytes& bytes) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, bytes.data(), bytes.size());
  Bytes digest(MD5_DIGEST_LENGTH);
  MD5Final(digest.data(), &context);
  return digest;
}

Bytes encode(const SystemBin& file) {
  Bytes out;
  if (file.withHead) {
    Bytes head;
    for (uint32_t w : file.head) putWord(head, w);
    putChunk(out, "head", head);
  }
  if (file.withInfo) {
    Bytes info;
    putWord(info, file.modelCode);
    putWord(info, file.major);
    putWord(info, file.minor);
    const Bytes d = digestOrWrong(file.program, file.wrongDigest);
    info.insert(info.end(), d.begin(), d.end());
    putChunk(out, "info", info);
  }
  if (file.withData) putChunk(out, "data", file.program);
  return out;
}

Bytes encode(const UpdateBin& file) {
  Bytes out;
  if (file.withInfo) {
    Bytes info;
    putWord(info, file.word0);
    putWord(info, file.version);
    const Bytes d = digestOrWrong(file.container, file.wrongDigest);
    info.insert(info.end(), d.begin(), d.end());
    putChunk(out, "info", info);
  }
  if (file.withData) {
    Bytes data(1024, 0);
    if (file.noZero && !file.prefix.empty())
      for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(file.prefix[i % file.prefix.size()]);
    else
      std::memcpy(data.data(), file.prefix.data(), std::min<size_t>(file.prefix.size(), 1023));
    data.insert(data.end(), file.container.begin(), file.container.end());
    putChunk(out, "data", data);
  }
  return out;
}

Bytes zipFolder(const std::string& folder, const std::vector<std::string>& entries, const std::string& password) {
  char name[] = "/tmp/updatefix-XXXXXX.zip";
  const int fd = mkstemps(name, 4);
  if (fd < 0) return {};
  close(fd);
  unlink(name);
  std::vector<std::string> words = {"zip", "-q", "-r", "-y", "-P", password, name};
  words.insert(words.end(), entries.begin(), entries.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  Bytes archive;
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string here = folder;
  // The entries are relative to the folder: zip runs there.
  const char* const oldDir = getcwd(nullptr, 0);
  if (chdir(here.c_str()) == 0 && posix_spawnp(&pid, "zip", &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) readFile(name, archive);
  }
  if (oldDir) {
    if (chdir(oldDir) != 0) std::perror("updatefix: chdir");
    std::free(const_cast<char*>(oldDir));
  }
  posix_spawn_file_actions_destroy(&actions);
  unlink(name);
  return archive;
}

bool renameEntry(Bytes& archive, const std::string& from, const std::string& to) {
  if (from.size() != to.size() || from.empty()) return false;
  int found = 0;
  for (size_t i = 0; i + from.size() <= archive.size(); ++i)
    if (std::memcmp(&archive[i], from.data(), from.size()) == 0) {
      std::memcpy(&archive[i], to.data(), to.size());
      ++found;
      i += from.size() - 1;
    }
  return found >= 2;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool readFile(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace updatefix
