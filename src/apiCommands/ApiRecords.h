#pragma once
// The two application-core records that scripts see as classes, and the opaque records the
// script only passes on. The records belong to the application core; those not landed yet
// stand here.
#include <cstdint>
#include <string>

#include "app/sequencer/SequencerApi.h"

namespace api {
namespace midi {
struct BankProgramNumber {
  uint8_t bankSelectMsb = 0;
  uint8_t bankSelectLsb = 0;
  uint8_t programChange = 0;
};
}  // namespace midi
}  // namespace api

struct SEffectGroup;
