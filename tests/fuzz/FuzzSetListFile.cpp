// Set-list files through the three recall stages: the input is the file of the first slot.
// Whatever it holds, every value the recall leaves in the set-up lies within its key's range,
// the file it may rewrite is a set list of bounded size, and a store of the set-up recalls
// unchanged.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "Utility/FileUtil.h"
#include "fuzz/FuzzBoard.h"
#include "services/SetListFiles.h"
#include "services/SetListKit.h"

namespace {

[[noreturn]] void Fail(const char* pszWhat, int k, int nValue) {
  std::fprintf(stderr, "%s: key %d (%s) holds %d\n", pszWhat, k + 1, setListKeyTable[k].key, nValue);
  std::abort();
}

// 55 keys and their values as the writer lays them out take some 2 KiB.
constexpr std::size_t kRewrittenMaxBytes = 8192;

// A board folder with the set-list rig.
struct Bench {
  Bench() : root(fuzz::fuzzBoardRoot("setlist")) {
    if (!root.empty()) rig = new test::SetListRig();
  }
  std::string root;
  test::SetListRig* rig = nullptr;
};

Bench& TheBench() {
  static Bench* s_po = new Bench();  // kept to the end: the pump's peers may still look
  return *s_po;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  Bench& rt = TheBench();
  if (rt.root.empty()) return 0;
  const std::string sPath = setListFilePath(0);
  if (FILE* po = std::fopen(sPath.c_str(), "wb")) {
    std::fwrite(pkbyData, 1, uSize, po);
    std::fclose(po);
  }
  resetAppState();
  std::fflush(stdout);
  recallSetListStage1(0);
  recallSetListStage2(0);
  recallSetListStage3(0);
  for (int i = 0; i < 8; ++i) rt.rig->generator().render();
  for (int k = 0; k < kSetListKeyCount; ++k) {
    const SetListKey& rk = setListKeyTable[k];
    const int n = test::setListValue(k);
    if (n < rk.minimum || n > rk.maximum) Fail("out of range", k, n);
  }
  // A file the recall rewrote is a set list of its own size; a store of the set-up recalls the
  // same values.
  const std::string sText = readFileToString(sPath);
  if (sText != std::string(reinterpret_cast<const char*>(pkbyData), uSize) && sText.size() > kRewrittenMaxBytes)
    Fail("a rewritten file this large", 0, int(sText.size()));
  int anBefore[kSetListKeyCount];
  for (int k = 0; k < kSetListKeyCount; ++k) anBefore[k] = test::setListValue(k);
  if (saveSetList(1) != 0) std::abort();
  const nlohmann::json root = nlohmann::json::parse(readFileToString(setListFilePath(1)), nullptr, false);
  if (!root.is_object() || !root.contains("SetList Data")) std::abort();
  for (int k = 0; k < kSetListKeyCount; ++k) {
    const int n = getSetListNumber(root.at("SetList Data"), k);
    if (n != anBefore[k]) Fail("stored as another value", k, n);
  }
  return 0;
}
