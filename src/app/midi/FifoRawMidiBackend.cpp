// The host's raw MIDI devices: FIFOs in a folder of the board root. Both FIFOs of a device are
// opened read-write and non-blocking, so opening never waits for a peer and never fails for
// want of one, a write never raises SIGPIPE, and a read finds no end of file when a peer
// closes: a FIFO that nobody has opened is a cable with nothing at its other end.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/midi/RawMidiBackend.h"

namespace app {
namespace midi {
namespace {

constexpr size_t kuMaxName = 64;

// "<card>-<device>" with decimal numbers below 1000.
bool ParseFolderName(const char* pszName, int* pnCard, int* pnDevice) {
  int anPart[2] = {0, 0};
  int nPart = 0, nDigits = 0;
  for (const char* pc = pszName; *pc; ++pc) {
    if (*pc >= '0' && *pc <= '9') {
      if (++nDigits > 3) return false;
      anPart[nPart] = anPart[nPart] * 10 + (*pc - '0');
    } else if (*pc == '-' && nPart == 0 && nDigits > 0) {
      nPart = 1;
      nDigits = 0;
    } else {
      return false;
    }
  }
  if (nPart != 1 || nDigits == 0) return false;
  *pnCard = anPart[0];
  *pnDevice = anPart[1];
  return true;
}

bool IsFifo(const std::string& rksPath) {
  struct stat tStat;
  return lstat(rksPath.c_str(), &tStat) == 0 && S_ISFIFO(tStat.st_mode);
}

// The first line of the file "name", printable characters only; empty when there is none.
std::string ReadName(const std::string& rksPath) {
  std::string sName;
  FILE* pFile = std::fopen(rksPath.c_str(), "r");
  if (!pFile) return sName;
  int c;
  while ((c = std::fgetc(pFile)) != EOF && c != '\n' && sName.size() < kuMaxName)
    if (c >= 0x20 && c < 0x7F) sName += char(c);
  std::fclose(pFile);
  return sName;
}

// A FIFO opened read-write and non-blocking; -1 when the path is no FIFO.
int OpenFifo(const std::string& rksPath) {
  const int nFd = open(rksPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (nFd < 0) return -1;
  struct stat tStat;
  if (fstat(nFd, &tStat) != 0 || !S_ISFIFO(tStat.st_mode)) {
    close(nFd);
    return -1;
  }
  return nFd;
}

class FifoInput final : public RawMidiInput {
 public:
  explicit FifoInput(int nFd) : m_nFd(nFd) {}
  ~FifoInput() override { close(m_nFd); }
  int read(uint8_t* pbyBytes, int nMax) override {
    const ssize_t n = ::read(m_nFd, pbyBytes, size_t(nMax));
    if (n >= 0) return int(n);
    return errno == EAGAIN || errno == EINTR ? 0 : -errno;
  }

 private:
  int m_nFd;
};

class FifoOutput final : public RawMidiOutput {
 public:
  explicit FifoOutput(int nFd) : m_nFd(nFd) {}
  ~FifoOutput() override { close(m_nFd); }
  int write(const uint8_t* pkbyBytes, int nCount) override {
    const ssize_t n = ::write(m_nFd, pkbyBytes, size_t(nCount));
    if (n >= 0) return int(n);
    return errno == EINTR ? -EAGAIN : -errno;
  }

 private:
  int m_nFd;
};

class FifoBackend final : public RawMidiBackend {
 public:
  explicit FifoBackend(std::string sFolder) : m_sFolder(std::move(sFolder)) {}

  std::vector<RawMidiDevice> enumerate() override {
    std::vector<RawMidiDevice> vDevices;
    if (DIR* pDir = opendir(m_sFolder.c_str())) {
      while (const dirent* ptEntry = readdir(pDir)) {
        RawMidiDevice t;
        if (!ParseFolderName(ptEntry->d_name, &t.card, &t.device)) continue;
        const std::string sDir = DeviceFolder(t.card, t.device);
        t.input = IsFifo(sDir + "/in");
        t.output = IsFifo(sDir + "/out");
        if (!t.input && !t.output) continue;
        t.name = ReadName(sDir + "/name");
        t.subdeviceCount = 1;
        t.subdevices.push_back({0, t.name, "", t.input, t.output});
        vDevices.push_back(std::move(t));
      }
      closedir(pDir);
    }
    std::sort(vDevices.begin(), vDevices.end(), [](const RawMidiDevice& a, const RawMidiDevice& b) {
      return a.card != b.card ? a.card < b.card : a.device < b.device;
    });
    if (vDevices.empty()) std::fprintf(stderr, "no sound cards found\n");
    return vDevices;
  }

  std::unique_ptr<RawMidiInput> openInput(const std::string& rksDevice) override {
    const int nFd = Open(rksDevice, "/in");
    return nFd < 0 ? nullptr : std::make_unique<FifoInput>(nFd);
  }
  std::unique_ptr<RawMidiOutput> openOutput(const std::string& rksDevice) override {
    const int nFd = Open(rksDevice, "/out");
    return nFd < 0 ? nullptr : std::make_unique<FifoOutput>(nFd);
  }

 private:
  std::string DeviceFolder(int nCard, int nDevice) const {
    return m_sFolder + "/" + std::to_string(nCard) + "-" + std::to_string(nDevice);
  }
  int Open(const std::string& rksDevice, const char* pszStream) const {
    int nCard, nDevice, nSub;
    if (!parseDeviceString(rksDevice, &nCard, &nDevice, &nSub) || nSub != 0) return -1;
    return OpenFifo(DeviceFolder(nCard, nDevice) + pszStream);
  }

  std::string m_sFolder;
};

}  // namespace

std::unique_ptr<RawMidiBackend> makeFifoRawMidiBackend(const std::string& rksFolder) {
  return std::make_unique<FifoBackend>(rksFolder);
}

}  // namespace midi
}  // namespace app
