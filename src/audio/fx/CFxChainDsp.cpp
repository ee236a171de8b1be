/*
 * Keeps the dry and wet gains and the optional drive level of a two-stage chain in step with its
 * settings. On a restart or a new buffer the class state is zeroed first and derived from the
 * settings afterwards, since the other order would wipe what was just derived.
 */
#include "audio/fx/CFxChainDsp.h"

#include <cmath>

#include "audio/fx/FxDriveStage.h"
#include "audio/fx/FxDryWetLaw.h"

namespace audio {

CFxChainDsp::CFxChainDsp(SFxWorkBuffer* buffer, uint32_t queueSets, const SFxParamRange* ranges,
                         int count, SFxConvTable table)
    : CFxParamDsp(buffer, queueSets, kParamClassFirst,
                  count < kChainMaxParams ? count : kChainMaxParams, ranges, 1.0f, table) {
  takeDryWetDefault();
}

void CFxChainDsp::takeDryWetDefault() {
  area().dryWet = 1.0f;  // fully wet until a program says otherwise
  applyModulation(0);
}

void CFxChainDsp::writeDriveLevel(int offset) {
  // A chain that has not called useDriveLevel has no drive settings, so nothing is queued.
  if (m_drive) writeClassLaneTarget(m_driveLane, m_drive->levelTarget(common()), offset);
}

void CFxChainDsp::commonParamChanged(int id, int offset) {
  if (id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeDriveLevel(offset);
}

void CFxChainDsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, kChainDryLane, offset);
}

void CFxChainDsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  applyModulation(0);  // the dry gain's lane input follows the new coefficient
  deriveAll();
}

void CFxChainDsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  restartState();
  deriveAll();
  // Comes last because CFxDsp::reset applies the writes still queued, among them those queued by
  // deriveAll.
  reset();
}

void CFxChainDsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  takeDryWetDefault();
  restartState();
  deriveAll();
}

}  // namespace audio
