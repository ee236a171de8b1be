#pragma once
// A small hand encoder of style resources for the engine's tests, written from the stored
// layout alone (byte offsets, no engine structures or streams), so that a layout fault in the
// engine shows up as a test failure instead of being copied into the fixture.
#include <cstdint>
#include <vector>

namespace StyleImage {

typedef std::vector<uint8_t> TBytes;

struct SDecoder {
  uint16_t m_wClassId;      // 0, 9 (plain), 1 (with reference chord) or 15 (guitar)
  uint32_t m_dwLength;      // pattern length in ticks
  TBytes m_abyStream;
  uint32_t m_dwChord;       // classes 1 and 15
  uint8_t m_byScriptTable;  // class 15
};

struct SPatternRef {
  uint16_t m_wClassId;  // 3, 4, 5 or 14
  uint8_t m_byTrack;
  uint16_t m_hDecoder;
};

struct SVariator {
  uint32_t m_dwLength;  // the control track's length
  TBytes m_abyControl;  // meta events only
  std::vector<SPatternRef> m_atPatterns;
};

struct SElement {
  int m_nType;  // index 0-14
  uint8_t m_byNumerator;
  uint8_t m_byDenomExponent;
  uint16_t m_hChoVar;  // every chord type maps to entry 0, which holds this handle
};

// Where the parts of a built resource lie, for tests that damage them.
struct SLayout {
  uint32_t m_dwDecoderPool;           // class id of the decoder pool
  uint32_t m_dwChoVarPool;            // class id of the chord-variation pool
  std::vector<uint32_t> m_adwDecoders;  // class id of each decoder
  std::vector<uint32_t> m_adwVariators; // class id of each chord variation
  uint32_t m_dwSize;
};

struct SStyle {
  std::vector<SElement> m_atElements;
  std::vector<SDecoder> m_atDecoders;
  std::vector<SVariator> m_atVariators;
};

// The resource bytes, laid out from a 4-aligned start; fills rtLayout when given.
TBytes Build(const SStyle& rtStyle, SLayout* ptLayout = nullptr);

// A style in 4/4 with variation 1, intro 1, fill 1 and ending 1, each a chord variation with
// drum, bass and chord patterns of one measure.
SStyle FourElementStyle();

// A resource image kept in 4-aligned memory, as the application holds it.
class CAlignedImage {
 public:
  explicit CAlignedImage(const TBytes& rabyBytes);
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(m_adwStore.data()); }
  uint32_t Size() const { return m_dwSize; }

 private:
  std::vector<uint32_t> m_adwStore;
  uint32_t m_dwSize;
};

// Stream helpers: one pack each.
TBytes Delta(uint32_t dwTicks);
TBytes EndOfTrack(uint32_t dwDelta);
// nTrackStep >= 0 adds a track byte.
TBytes NoteDur(uint32_t dwDelta, uint8_t byKey, uint8_t byVelocity, uint32_t dwDuration, int nTrackStep = -1);
TBytes Concat(std::initializer_list<TBytes> atParts);

}  // namespace StyleImage
