#pragma once
// The playback benchmarks' harness: one chord variation built with the style builder plays in
// the running kernel of the tests' playback kit. The decoder pool and the chord variation are
// read from the built resource; its header is left out (the kit's neutral one stands in).
#include <cstdlib>
#include <utility>
#include <vector>

#include "stylefix/StyleBuilder.h"
#include "support/PlaybackKit.h"

namespace benchplayback {

class CHarness {
 public:
  // Adjusts the owner before the pool is attached, and its tracks once the variation is read.
  typedef void (*TAdjust)(playback::CStyleOwner& roOwner);

  // Builds the variation whose patterns the builder holds, starts the kernel, reads the
  // variation under the chord and starts it from tick 0. Aborts when the built data does not
  // read: the figures would mean nothing.
  CHarness(stylefix::CStyleBuilder& oBuilder, stylefix::SChoVarDesc tChoVar, CChord oChord, TAdjust pfnBeforeAttach,
           TAdjust pfnAfterRead) {
    // The header is not read here, but the builder writes no style without an element.
    oBuilder.Element(stylefix::elemVariation1).ahChoVar[0] = oBuilder.AddChoVar(std::move(tChoVar));
    m_abyRes = oBuilder.Build(&m_tLayout);
    playback::CArrangerStandIn& roModule = playback::StartKernel();
    // The decoder pool's body: block size, block, count, offsets.
    const DWORD dwPoolAt = m_tLayout.tDecoderPool.dwBlockSize;
    m_oPoolStream.OpenRead(m_abyRes.data() + dwPoolAt, m_tLayout.tDecoderPool.dwEnd - dwPoolAt);
    if (!m_oPool.Read(m_oPoolStream)) std::abort();
    m_poOwner = new playback::CStyleOwner(roModule);
    m_poOwner->Handler().m_bRecord = false;
    if (pfnBeforeAttach) pfnBeforeAttach(*m_poOwner);
    m_poOwner->Attach(&m_oPool);
    // The chord variation, up to the end of its pool's object block.
    const DWORD dwChoVarAt = m_tLayout.atChoVars[0].dwClassId;
    m_oChoVarStream.OpenRead(m_abyRes.data() + dwChoVarAt, m_tLayout.tChoVarPool.dwCount - dwChoVarAt);
    m_poOwner->ChangeChord(oChord);
    if (!m_poOwner->ReadChoVar(m_oChoVarStream)) std::abort();
    if (pfnAfterRead) pfnAfterRead(*m_poOwner);
    m_poOwner->SeekTo(0);
    m_poOwner->Player().Start(CSeqBase::startNow);
  }

  playback::CStyleOwner& Owner() { return *m_poOwner; }

 private:
  std::vector<uint8_t> m_abyRes;
  stylefix::SStyleLayout m_tLayout;
  CSerializedObjPool m_oPool;
  playback::CStyleOwner* m_poOwner = nullptr;
  CBufStream m_oPoolStream;
  CBufStream m_oChoVarStream;
};

}  // namespace benchplayback
