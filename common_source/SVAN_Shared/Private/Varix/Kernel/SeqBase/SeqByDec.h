#pragma once
// A sequence that plays what one decoder hands out: the chord-variation player's base. It
// owns its decoder, and its serialised body is that decoder as one serialised object.
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"

class CSeqByDecoder : public CSeqBase {
 public:
  CSeqByDecoder() = default;
  ~CSeqByDecoder() override;

  // The sequence must not play: its decoder goes.
  BOOL ReleaseResource() override;
  // Reads the decoder into the one there is, or a new one when there is none.
  BOOL Read(CMStream& roStream) override;
  BOOL Write(CMStream& roStream) override;
  BOOL RefreshPosition(CMStream& roStream) override;
  // Steps over a serialised sequence: class id, then the decoder read and dropped again.
  BOOL ReadHeader(CMStream& roStream) override;

  // Takes ownership; the old decoder is released first.
  virtual BOOL SetDecoder(CDecBase* poDecoder);
  virtual void DetachDecoder();

  CDecBase* GetDecoder() const { return m_poDecoder; }

 private:
  // A serialised object that must be a decoder; anything else is destroyed (null then).
  static CDecBase* AsDecoder(CDMSerial* poObject);

  CDecBase* m_poDecoder = nullptr;
};
