/*
 * Turns engine-rate bus blocks into output periods of fixed length. A call may render one block
 * and convert buses 4 and 5 to the output rate; the period is filled from frames left by earlier
 * calls, then from the new ones, and the surplus is carried on. When enough is carried, the next
 * call renders nothing and draws on the carry.
 */
#include "audio/EngineRenderer.h"

#include <cstring>

#include "audio/SampleConvert.h"

namespace audio {
CEngineRenderer::CEngineRenderer(IEngineBlockSource& source, CTgCapture* capture)
    : m_source(source), m_capture(capture) {
  std::memset(m_busStorage, 0, sizeof m_busStorage);
  for (int b = 0; b < kEngineBusCount; ++b) m_buses.bus[b] = m_busStorage[b];
  std::memset(m_freshLeft, 0, sizeof m_freshLeft);
  std::memset(m_freshRight, 0, sizeof m_freshRight);
  std::memset(m_carryLeft, 0, sizeof m_carryLeft);
  std::memset(m_carryRight, 0, sizeof m_carryRight);
  m_converter.init();
  m_converter.setRatio(kEngineRate, kOutputRate);
}

void CEngineRenderer::renderEngineBlock(StereoBlock out) {
  const bool render = m_skip == 0;
  int fresh = 0;
  if (render) {
    m_source.renderBuses(m_buses.bus, kEngineFrames);
    if (m_capture) m_capture->onBlock(m_buses.bus[4], m_buses.bus[5], kEngineFrames);
    fresh = m_converter.convert({m_buses.bus[4], m_buses.bus[5]}, {m_freshLeft, m_freshRight},
                                kEngineFrames, kFreshCapacity);
    m_lastFresh = fresh;
    ++m_rendered;
  }
  // Carried frames first, then fresh ones from the start.
  const int fromCarry = m_carried < kPeriodFrames ? m_carried : kPeriodFrames;
  engineToSamples(m_carryLeft, out.left, fromCarry);
  engineToSamples(m_carryRight, out.right, fromCarry);
  int fromFresh = kPeriodFrames - fromCarry;
  // A skipped render leaves fresh at 0, so such a period takes its frames from the carry alone.
  if (fromFresh > fresh) fromFresh = fresh;
  engineToSamples(m_freshLeft, out.left + fromCarry, fromFresh);
  engineToSamples(m_freshRight, out.right + fromCarry, fromFresh);
  // Never short: a period the carry and the block cannot fill is padded with silence.
  for (int i = fromCarry + fromFresh; i < kPeriodFrames; ++i) out.left[i] = out.right[i] = 0;

  if (fromCarry > 0) {
    const int rest = m_carried - fromCarry;
    std::memmove(m_carryLeft, m_carryLeft + fromCarry, rest * sizeof(float));
    std::memmove(m_carryRight, m_carryRight + fromCarry, rest * sizeof(float));
    m_carried = rest;
  }
  if (render) {
    int append = fresh - fromFresh;
    // A surplus beyond the capacity is cut at its newest end, which keeps m_carried within
    // kFreshCapacity.
    if (m_carried + append > kFreshCapacity) append = kFreshCapacity - m_carried;
    std::memcpy(m_carryLeft + m_carried, m_freshLeft + fromFresh, append * sizeof(float));
    std::memcpy(m_carryRight + m_carried, m_freshRight + fromFresh, append * sizeof(float));
    m_carried += append;
  }
  // Decided after the carry is updated: with 63 frames left the next call still renders, with 64
  // or more it skips.
  m_skip = m_carried > 63 ? 1 : 0;
}

}  // namespace audio
