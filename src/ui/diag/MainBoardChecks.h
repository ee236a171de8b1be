#pragma once
// The main-board checks of the diagnosis: USB memory, the USB MIDI gadget, the DDR memory,
// the sample data's digest in NAND, the I2C devices and the two controller links. Each runs
// synchronously on the calling thread and stores its result byte (1 passed), which the
// main-board page and the internal-test page read. The diagnosis (Diagnosis.h) holds the one
// MainBoardChecks; the free functions below reach it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace m52600 {
namespace ui {
namespace diag {

enum BoardCheck : int {
  BoardCheck_UsbMemory = 0,
  BoardCheck_UsbMidiGadget,
  BoardCheck_Ddr,
  BoardCheck_Nand,
  BoardCheck_I2c,
  BoardCheck_KeyScanner,
  BoardCheck_Panel,
  BoardCheck_Count
};

// Check 0..6 (others nothing); the result byte of 0..6, 0 for any other number.
void runInternalTest(int check);
int internalTestResult(int check);
// Sets a check's result byte to 1 (the internal test's own run of a check).
void markInternalTestPassed(int check);
// Forgets both controllers' reported versions and clears the seven results.
void resetInternalTestResults();

// Check 3 alone: 1 when the digest of "/home/root/tmp/TM-62_PCMEC.bin" from its "head"
// chunk's payload to the end matches the expected digest, 0 when it does not (or no digest
// is configured, or the chunk runs past the end), -1 when the file cannot be opened.
int checkNandFlash();
// The expected digest of the sample data: 32 lower-case hexadecimal characters; false (and
// nothing kept) for anything else. None is configured at start.
bool setExpectedNandDigest(const char* digest);
std::string expectedNandDigest();

// The memory the DDR check tests: physical memory through a file (the board's "/dev/mem";
// on the host the board-rooted stand-in), its offset and size, and how it is mapped. Tests
// install a small region or a mapping whose pages alias.
struct DdrRegion {
  const char* path;  // board path
  uint64_t offset;
  size_t size;       // a multiple of 16; four regions of a quarter each
  // Maps size bytes at the offset of the open file read-write and shared; null on failure.
  void* (*map)(int fd, uint64_t offset, size_t size);
  void (*unmap)(void* address, size_t size);
};
DdrRegion defaultDdrRegion();
void setDdrRegion(const DdrRegion& region);
// The board's region and no expected NAND digest, as at start (tests).
void resetMainBoardCheckSettings();
// The check on a region: true only after a complete pass.
bool runDdrCheck(const DdrRegion& region);

// The checks' result bytes and settings. The results are atomic bytes: start-up runs the
// key-scanner check on the main thread, the pages run and read them on the UI thread; the
// expected digest and the DDR region are read and written under one lock.
class MainBoardChecks {
 public:
  constexpr MainBoardChecks() = default;

  void setResult(int check, bool passed) { m_abyResults[check].store(passed ? 1 : 0); }
  int result(int check) const { return m_abyResults[check].load(); }
  void clearResults();

  DdrRegion ddrRegion();
  void setDdrRegion(const DdrRegion& region);
  bool setExpectedDigest(const std::string& digest);
  std::string expectedDigest();
  void resetSettings();

 private:
  std::atomic<uint8_t> m_abyResults[BoardCheck_Count] = {};
  std::mutex m_settingsLock;  // the digest text and the DDR region
  char m_szExpectedDigest[33] = {};  // none configured while empty
  bool m_bRegionSet = false;         // false: the board's region
  DdrRegion m_oRegion = {};
};

}  // namespace diag
}  // namespace ui
}  // namespace m52600
