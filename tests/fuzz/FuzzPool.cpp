// Serialised object pools as a style holds them: the input is a pool (class id, block, count,
// offset table). Every object it names is read by handle; decoders are rewound and decoded
// to their end (bounded), the other objects are destroyed again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "support/StylePlayRig.h"

namespace {

constexpr WORD kwMaxObjects = 64;
constexpr int knMaxLists = 4096;

void StartKernelOnce() {
  // The event pools that decoders fill live in the kernel.
  static rig::CStylePlayRig* s_poRig = new rig::CStylePlayRig({});
  (void)s_poRig;
}

void Decode(CDecBase& roDecoder) {
  if (roDecoder.Rewind() == TTICK_MAX) return;
  for (int n = 0; n < knMaxLists && !roDecoder.IsFinished(); ++n) {
    CLinkedEvent* poList = nullptr;
    const TTICK tDelta = roDecoder.ExtractEvents(poList);
    if (poList) CLinkedEvent::FreeList(poList);
    if (!poList || tDelta == TTICK_MAX) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pkbyData, size_t uSize) {
  StartKernelOnce();
  // Stored data starts on a 4-byte boundary.
  std::vector<uint32_t> vWords((uSize + 3) / 4);
  if (uSize) std::memcpy(vWords.data(), pkbyData, uSize);
  CBufStream oIn;
  oIn.OpenRead(reinterpret_cast<const BYTE*>(vWords.data()), static_cast<DWORD>(uSize));
  CDMSerial* poObject = CDMSerial::ReadObject(nullptr, oIn);
  CSerializedObjPool* poPool = dynamic_cast<CSerializedObjPool*>(poObject);
  if (poPool) {
    const DWORD dwCount = poPool->GetObjectCount();
    for (WORD h = 0; h < dwCount && h < kwMaxObjects; ++h) {
      CDMSerial* poItem = poPool->ReadObject(h);
      if (!poItem) continue;
      if (CDecBase* poDecoder = dynamic_cast<CDecBase*>(poItem)) Decode(*poDecoder);
      delete poItem;
    }
  }
  delete poObject;
  return 0;
}
