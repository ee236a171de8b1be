// The effect-variation loader with a hostile "TM-62_FxProgVariation.bin" (the whole input, in a
// folder of its own on tmpfs), then every variation it took selected on the four slots of a
// running effects processor, and the slots' defaults brought back.
//
// Findings besides a crash or a sanitizer report: more entries than the file holds records
// for (20-byte names with their 17-byte data, after the built-in entry) or than the 16-bit
// count, or a count that is neither 0 (no version read) nor the number of entries; a name that is not
// terminated within its 18 bytes; a selection that answers no name; a sample out of the
// processor that is not finite or beyond any effect's gain on a quarter-scale input.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "audio/fx/CFx.h"
#include "audio/fx/FxVariations.h"

namespace {

struct Processor {
  std::string file;
  audio::CFx fx;
  float buses[audio::kFxBusCount][audio::kFxBlockFrames] = {};
  float* table[audio::kFxBusCount];
  uint32_t noise = 1;

  explicit Processor(const audio::SFxOptions& options) : fx(options) {
    for (int b = 0; b < audio::kFxBusCount; ++b) table[b] = buses[b];
  }
  // One block of a quarter-scale noise through the slots; false when a sample is unbounded.
  bool block() {
    for (auto& bus : buses)
      for (float& x : bus) {
        noise = noise * 1664525u + 1013904223u;
        x = 0.25f * (float(int32_t(noise)) / 2147483648.0f);
      }
    fx.process(table, table, audio::kFxBlockFrames);
    for (const auto& bus : buses)
      for (float x : bus)
        if (!std::isfinite(x) || std::fabs(x) > 64.0f) return false;
    return true;
  }
};

// Built once on this thread, which is then the processor's audio thread: what the selections
// post is applied by the next block. Its own variation list is the built-in entry alone.
Processor& processor() {
  static Processor* s_processor = [] {
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder = std::string(shm) + "/m52600-fxvarXXXXXX";
    if (!mkdtemp(&folder[0])) __builtin_trap();
    audio::SFxOptions options;
    options.boardRoot = folder;  // no variation file there
    Processor* p = new Processor(options);
    p->file = folder + "/TM-62_FxProgVariation.bin";
    return p;
  }();
  static const bool s_removed = std::atexit([] {
    unlink(processor().file.c_str());
    rmdir(processor().file.substr(0, processor().file.rfind('/')).c_str());
  }) == 0;
  (void)s_removed;
  return *s_processor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Processor& p = processor();
  {
    std::ofstream out(p.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  audio::CFxVariations variations(p.fx);
  variations.pushDefaultEffectVariation();
  variations.loadEffectVariationFile(p.file);
  // The built-in entry, then the file's records, or a second built-in one for a file without a
  // version; the count is set by a load that read a version (and then covers every entry).
  const size_t count = variations.getEffectVariationCount(), entries = variations.entryCount();
  if ((count != 0 && count != entries) || entries < 1 || entries > 0xFFFF || entries > 2 + size / 37) __builtin_trap();
  for (size_t i = 0; i < entries; ++i)
    if (std::memchr(variations.entry(int(i)).name, 0, audio::kFxVariationNameBytes + 1) == nullptr) __builtin_trap();
  // Each variation on a slot of its own turn (at most 64 of them), a block after each.
  const size_t selections = count < 64 ? count : 64;
  for (size_t i = 0; i < selections; ++i) {
    const size_t index = count <= 64 ? i : i * (count - 1) / 63;
    if (!variations.selectEffectVariation(int(i % 4), int(index))) __builtin_trap();
    if (!p.block()) __builtin_trap();
  }
  for (int slot = 0; slot < 4; ++slot)
    if (!variations.selectEffectVariation(slot, -1)) __builtin_trap();
  if (!p.block()) __builtin_trap();
  return 0;
}
