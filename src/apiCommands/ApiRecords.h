#pragma once
// The two application-core records that scripts see as classes, and the opaque records the
// script only passes on. The records belong to the application core; they stand here until
// it lands.
#include <cstdint>
#include <string>

namespace api {
namespace sequencer {
struct SeqFileListItem {
  std::string fileName;
  std::string filePath;
};
}  // namespace sequencer
namespace midi {
struct BankProgramNumber {
  uint8_t bankSelectMsb = 0;
  uint8_t bankSelectLsb = 0;
  uint8_t programChange = 0;
};
}  // namespace midi
}  // namespace api

struct SEffectGroup;
