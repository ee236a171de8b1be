/*
 * Reads what a running engine left behind, its trace and its MIDI output, through the host port,
 * and supplies a blank configuration to start one from.
 */
#include "support/HostPortKit.h"

#include <memory>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/Utils/KernelTraceStore.h"

namespace test {

std::vector<std::string> TraceTexts() {
  std::vector<std::string> vTexts;
  const CKernelTraceStore* poStore = CKernelHostPort::Instance().GetTraceStore();
  if (!poStore) return vTexts;
  // A copy to read from: the store keeps its texts.
  auto poRing = std::make_unique<TCircBufFixed<char, 16>>(poStore->GetRing());
  TCircBufFixed<char, 16>& oRing = *poRing;
  std::string sText;
  while (oRing.GetCount() > 0) {
    const char c = oRing.Get();
    // A zero byte ends each text, so characters after the last one are not returned.
    if (c) {
      sText += c;
    } else {
      vTexts.push_back(sText);
      sText.clear();
    }
  }
  return vTexts;
}

SKernelConfig EmptyConfig() {
  SKernelConfig oConfig = {};
  return oConfig;
}

// The mask gives values 0 to 255 even where a byte is signed.
std::vector<int> DrainMidiOut() {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  std::vector<int> v;
  while (roPort.GetMidiOutCount() > 0) v.push_back(roPort.GetMidiOutByte() & 0xFF);
  return v;
}

}  // namespace test
