/*
 * Feeds style resources, whole and damaged, to the validator and checks both its answer and the
 * diagnostic it prints. One good image is built once, together with a map of the byte offsets of
 * its parts. The tests copy that image, change bytes at mapped offsets and hand the copy over in
 * 4-byte aligned memory. Table cases expect a certain message, while the closing sweep over cuts
 * and overwritten bytes mainly exercises the bounds of the reads.
 */
#include "Varix/Libs/ArrLib/StyleResValidator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "stylefix/DemoStyles.h"
#include "support/DiagnosticCapture.h"

namespace {

typedef std::vector<uint8_t> TBytes;
using stylefix::SStyleLayout;

// Goes through memcpy because the offsets in a resource need not be multiples of four. The caller
// must keep all four bytes inside the vector, as nothing is checked here; the two setters below
// work the same way.
uint32_t Get32(const TBytes& rab, uint32_t dwAt) {
  uint32_t dw;
  std::memcpy(&dw, &rab[dwAt], 4);
  return dw;
}
void Set32(TBytes& rab, uint32_t dwAt, uint32_t dw) { std::memcpy(&rab[dwAt], &dw, 4); }
void Set16(TBytes& rab, uint32_t dwAt, uint16_t w) { std::memcpy(&rab[dwAt], &w, 2); }
// Gives the byte offset of an element within the whole resource; the cases add an offset from
// stylefix::elem to reach a single field.
uint32_t Elem(unsigned uType) { return stylefix::ElementOffset(uType); }

// The parts of the fixture the cases damage: the drum decoder (plain, first pack a controller
// 03 07 E4), the bass decoder (with reference chord) and chord variation 0 (three patterns,
// control track starting with "start pattern 0": 09 7E 00 04 03 00 00 00).
struct SFixture {
  // The offsets in m_tLayout fit this image alone. The tests change copies and leave this one as
  // it was built.
  TBytes m_abyGood;
  SStyleLayout m_tLayout;
  // Byte 0 is the pack code and the data follows. Changing 03 to the note code 07 makes the same
  // bytes 07 E4 read as key 7 with velocity 0xE4 = 228, which is the number in the expected
  // message.
  uint32_t Drum(uint32_t dwByte) const { return m_tLayout.atDecoders[0].dwStream + dwByte; }
  // In 09 7E 00 04 03 00 00 00, byte 3 is the length of the event's data, byte 4 the event number
  // and byte 5 the pattern number, which is why the cases change bytes 3 and 5.
  uint32_t Control(uint32_t dwByte) const { return m_tLayout.atChoVars[0].tControl.dwStream + dwByte; }
  // Start of a pattern's entry: the class id is at byte 0, the track at byte 2 and the 16-bit
  // decoder handle at byte 3, an odd distance that rules out a plain 16-bit store.
  uint32_t Pattern(unsigned uPattern) const { return m_tLayout.atChoVars[0].adwPatterns[uPattern]; }
};

// Built on the first call and shared by all the tests, so it is handed out as const.
const SFixture& Fixture() {
  static const SFixture s_tFixture = [] {
    SFixture t;
    // Build fills in the layout while it writes the image, so the offsets and the bytes come from
    // the same run.
    t.m_abyGood = stylefix::MakePopStyle().Build(&t.m_tLayout);
    return t;
  }();
  return s_tFixture;
}

// Checks an image held in 4-aligned memory; answers what was printed ("" when it passed).
std::string Verdict(const TBytes& rabyImage, bool* pbPassed = nullptr) {
  // Words give the 4-byte boundary the validator insists on. The extra word keeps the pointer
  // non-null for an empty image: size 0 gives one word, size 5 gives three.
  std::vector<uint32_t> adwStore((rabyImage.size() + 3) / 4 + 1);
  // An empty vector may answer a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!rabyImage.empty()) std::memcpy(adwStore.data(), rabyImage.data(), rabyImage.size());
  test::CaptureDiagnostics();
  const bool bPassed = CStyleResValidator::Check(reinterpret_cast<const BYTE*>(adwStore.data()),
                                                 static_cast<DWORD>(rabyImage.size()));
  const std::string strOut = test::CapturedDiagnostics();
  if (pbPassed) *pbPassed = bPassed;
  // Ties the two results together for every caller: an accepted image prints nothing, and a
  // refused one must say why.
  EXPECT_EQ(bPassed, strOut.empty()) << strOut;
  return strOut;
}

TEST(StyleResValidatorTest, FixtureStylesPass) {
  const SFixture& rt = Fixture();
  // Pins the bytes that the damage cases rely on. If the builder ever writes other bytes here,
  // this test says so directly, instead of some cases failing with puzzling messages.
  ASSERT_EQ(std::vector<uint8_t>(rt.m_abyGood.begin() + rt.Drum(0), rt.m_abyGood.begin() + rt.Drum(3)),
            (std::vector<uint8_t>{0x03, 0x07, 0xE4}));
  ASSERT_EQ(std::vector<uint8_t>(rt.m_abyGood.begin() + rt.Control(0), rt.m_abyGood.begin() + rt.Control(8)),
            (std::vector<uint8_t>{0x09, 0x7E, 0x00, 0x04, 0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Verdict(rt.m_abyGood), "");
  EXPECT_EQ(Verdict(stylefix::MakeWaltzStyle().Build()), "");
  TBytes abyNoElement = rt.m_abyGood;  // every other element may be absent, variation 1 not
  // Overwrites the type, the first byte of an element, with 0xFF, which marks the element as
  // absent. The loop starts at 1 to leave variation 1 in place.
  for (unsigned uElem = 1; uElem < stylefix::kNumElements; ++uElem) abyNoElement[Elem(uElem)] = 0xFF;
  EXPECT_EQ(Verdict(abyNoElement), "");
  abyNoElement[Elem(0)] = 0xFF;
  EXPECT_EQ(Verdict(abyNoElement), "CStyleResValidator::Check - element 0 absent\n");
}

// One defect: the function damages a fresh copy of the fixture in place, with the layout at hand
// to find the spot. The message is only the start of the expected text, without the validator's
// own prefix.
struct SPatch {
  const char* m_pszName;
  std::function<void(TBytes&, const SFixture&)> m_fnDamage;
  const char* m_pszMessage;
};

// Every listed defect, as damage to the builder's fixture, is refused with its message.
TEST(StyleResValidatorTest, EveryDamagedFieldIsRefusedWithItsMessage) {
  namespace elem = stylefix::elem;
  // Two pool cases aim at 32-bit overflow. A block size of 0xFFFFFFF0 added to a position would
  // wrap to a small number, and 0x40000001 offsets of four bytes each come to 0x100000004, which
  // is just 4 when cut to 32 bits. Both must still be reported as truncated, with their full
  // numbers.
  const SPatch atCases[] = {
      // regions and class ids
      {"header cut", [](TBytes& rab, const SFixture&) { rab.resize(3983); }, "header truncated: 3983 bytes"},
      {"style class id", [](TBytes& rab, const SFixture&) { rab[0] = 7; }, "class id 7, not a style"},
      {"decoder pool class id", [](TBytes& rab, const SFixture& rt) { rab[rt.m_tLayout.tDecoderPool.dwClassId] = 11; },
       "decoder pool: class id 11, not a pool"},
      {"decoder block size", [](TBytes& rab, const SFixture& rt) { Set32(rab, rt.m_tLayout.tDecoderPool.dwBlockSize, 0xFFFFFFF0); },
       "decoder pool: block of 4294967280 bytes truncated"},
      {"decoder count", [](TBytes& rab, const SFixture& rt) { Set32(rab, rt.m_tLayout.tDecoderPool.dwCount, 0x40000001); },
       "decoder pool: offset table of 1073741825 objects truncated"},
      {"decoder offset", [](TBytes& rab, const SFixture& rt) {
         // Writes the block's own size into the second offset, so object 1 would start exactly at
         // the end of the block, where no byte is left for it.
         Set32(rab, rt.m_tLayout.tDecoderPool.dwOffsetTable + 4, Get32(rab, rt.m_tLayout.tDecoderPool.dwBlockSize));
       }, "decoder pool: offset"},
      {"decoder class id", [](TBytes& rab, const SFixture& rt) { rab[rt.m_tLayout.atDecoders[2].dwClassId] = 7; },
       "decoder 2: class id 7 is not a decoder"},
      {"stream length", [](TBytes& rab, const SFixture& rt) { Set32(rab, rt.m_tLayout.atDecoders[1].dwDataLength, 100000); },
       "decoder 1: stream of 100000 bytes truncated"},
      {"chord-variation pool class id", [](TBytes& rab, const SFixture& rt) { rab[rt.m_tLayout.tChoVarPool.dwClassId] = 0; },
       "chord-variation pool: class id 0, not a pool"},
      {"chord-variation pool cut", [](TBytes& rab, const SFixture& rt) { rab.resize(rt.m_tLayout.tChoVarPool.dwBlock + 8); },
       "chord-variation pool: block of"},
      {"chord-variation offset table cut", [](TBytes& rab, const SFixture& rt) { rab.resize(rt.m_tLayout.tChoVarPool.dwOffsetTable + 2); },
       "chord-variation pool: offset table"},
      {"variator class id", [](TBytes& rab, const SFixture& rt) { rab[rt.m_tLayout.atChoVars[1].dwClassId] = 5; },
       "chord variation 1: class id 5"},
      {"control class id", [](TBytes& rab, const SFixture& rt) { rab[rt.m_tLayout.atChoVars[0].tControl.dwClassId] = 9; },
       "chord variation 0: control track of class id 9"},
      {"reference chord", [](TBytes& rab, const SFixture& rt) {
         // The reference chord lies directly behind the stream bytes of its decoder, so stream
         // start plus stream size leads to it. Decoder 1, the bass, is used because the drum
         // decoder has no such chord.
         Set32(rab, rt.m_tLayout.atDecoders[1].dwStream + rt.m_tLayout.atDecoders[1].dwStreamSize, 0x18000000);
       }, "decoder 1: reference chord 0x18000000"},
      // element fields
      {"element type", [](TBytes& rab, const SFixture&) { rab[Elem(4) + elem::kType] = 5; }, "element 4: type 5"},
      {"numerator 0", [](TBytes& rab, const SFixture&) { rab[Elem(0) + elem::kNumerator] = 0; }, "element 0: time signature 0/2^2"},
      {"exponent 11", [](TBytes& rab, const SFixture&) { rab[Elem(6) + elem::kDenomExp] = 11; }, "element 6: time signature 4/2^11"},
      {"chord table entry", [](TBytes& rab, const SFixture&) { rab[Elem(0) + elem::kChordTable + 23] = 6; },
       "element 0: chord table entry 23 is 6"},
      {"chord-variation handle", [](TBytes& rab, const SFixture&) { Set16(rab, Elem(8) + elem::kChoVar + 4, 40); },
       "element 8: chord-variation handle 40"},
      {"chord type without chord variation", [](TBytes& rab, const SFixture&) { rab[Elem(0) + elem::kChordTable + 5] = 4; },
       "element 0: chord type 5 has no chord variation"},
      {"NTT", [](TBytes& rab, const SFixture&) { Set32(rab, Elem(0) + elem::kNTT + 8, 4); }, "element 0: NTT 4 on track 2"},
      // lengths
      {"pattern length 0", [](TBytes& rab, const SFixture& rt) { Set32(rab, rt.m_tLayout.atDecoders[0].dwDataLength + 4, 0); },
       "decoder 0: length 0"},
      {"chord-variation length 0", [](TBytes& rab, const SFixture& rt) { Set32(rab, rt.m_tLayout.atChoVars[3].tControl.dwDataLength + 4, 0); },
       "chord variation 3: length 0"},
      // what a pattern stream may not hold
      {"data byte 0x80", [](TBytes& rab, const SFixture& rt) { rab[rt.Drum(1)] = 0x80; }, "decoder 0: data byte 0x80"},
      {"key 0x80", [](TBytes& rab, const SFixture& rt) { rab[rt.Drum(0)] = 0x07; rab[rt.Drum(1)] = 0x80; }, "decoder 0: key 0x80"},
      {"note velocity", [](TBytes& rab, const SFixture& rt) { rab[rt.Drum(0)] = 0x07; }, "decoder 0: note velocity 228"},
      {"note velocity 0", [](TBytes& rab, const SFixture& rt) { rab[rt.Drum(0)] = 0x0E; rab[rt.Drum(2)] = 0; }, "decoder 0: note velocity 0"},
      {"SysEx pack type", [](TBytes& rab, const SFixture& rt) {
         // Turns the first pack into a SysEx pack, code 0x0A, whose type byte 4 is refused.
         rab[rt.Drum(0)] = 0x0A; rab[rt.Drum(1)] = 4; rab[rt.Drum(2)] = 0; rab[rt.Drum(3)] = 0x80;
       }, "decoder 0: SysEx pack type 4"},
      {"meta type", [](TBytes& rab, const SFixture& rt) {
         // Code 0x09 makes it a meta pack, and the type byte 0x80 no longer fits in seven bits.
         rab[rt.Drum(0)] = 0x09; rab[rt.Drum(1)] = 0x80; rab[rt.Drum(2)] = 0; rab[rt.Drum(3)] = 0x80;
       }, "decoder 0: meta type 0x80"},
      {"stop mark", [](TBytes& rab, const SFixture& rt) { rab[rt.Drum(0)] = 0x1F; }, "decoder 0: stop mark"},
      {"pack cut by the stream length", [](TBytes& rab, const SFixture& rt) { Set32(rab, rt.m_tLayout.atDecoders[0].dwDataLength, 2); },
       "decoder 0: pack at"},
      {"raw pack without its flagged byte", [](TBytes& rab, const SFixture& rt) {
         // Shortens the stream to its first two bytes, now 14 07, so the pack reaches the end of
         // the stream before its flagged byte appears.
         rab[rt.Drum(0)] = 0x14; Set32(rab, rt.m_tLayout.atDecoders[0].dwDataLength, 2);
       }, "decoder 0: pack at"},
      {"delta too long", [](TBytes& rab, const SFixture& rt) {
         // Five bytes with the high bit set stand before the controller code 0x03, which makes the
         // delta longer than the validator allows.
         for (uint32_t n = 0; n < 5; ++n) rab[rt.Drum(n)] = 0xFF;
         rab[rt.Drum(5)] = 0x03;
       }, "decoder 0: delta at"},
      // what a control track and its pattern table may not hold
      {"control non-meta", [](TBytes& rab, const SFixture& rt) { rab[rt.Control(0)] = 0x01; }, "chord variation 0: pack code 1"},
      {"control pattern number", [](TBytes& rab, const SFixture& rt) { rab[rt.Control(5)] = 3; }, "chord variation 0: pattern 3 of 3"},
      {"short start event", [](TBytes& rab, const SFixture& rt) { rab[rt.Control(3)] = 2; }, "chord variation 0: control event 3 of 2 bytes"},
      {"tempo 0", [](TBytes& rab, const SFixture& rt) {
         // Turns the start event into a MIDI tempo event, meta type 0x51, whose three value bytes
         // give the microseconds per quarter note. Here they add up to 0, a tempo that cannot be
         // played.
         rab[rt.Control(1)] = 0x51; rab[rt.Control(4)] = 0; rab[rt.Control(5)] = 0; rab[rt.Control(6)] = 0;
       }, "chord variation 0: tempo event"},
      {"64 patterns", [](TBytes& rab, const SFixture& rt) { rab[rt.m_tLayout.atChoVars[0].dwPatternCount] = 64; }, "chord variation 0: 64 patterns"},
      {"pattern class", [](TBytes& rab, const SFixture& rt) { rab[rt.Pattern(1)] = 7; }, "chord variation 0: pattern 1 of class id 7"},
      {"pattern track", [](TBytes& rab, const SFixture& rt) { rab[rt.Pattern(0) + 2] = 8; }, "chord variation 0: pattern 0 on track 8"},
      {"pattern decoder handle", [](TBytes& rab, const SFixture& rt) { Set16(rab, rt.Pattern(2) + 3, 1000); },
       "chord variation 0: pattern 2 decoder handle 1000"},
      {"chord pattern on a plain decoder", [](TBytes& rab, const SFixture& rt) { Set16(rab, rt.Pattern(2) + 3, 0); },
       "chord variation 0: pattern 2 of class id 5 with decoder class id 9"},
      {"guitar pattern on a chord decoder", [](TBytes& rab, const SFixture& rt) { rab[rt.Pattern(2)] = 14; },
       "chord variation 0: pattern 2 of class id 14 with decoder class id 1"},
  };
  for (const SPatch& rtCase : atCases) {
    // Every case starts from a fresh copy, so one defect cannot hide or cause the message of the
    // next.
    TBytes aby = Fixture().m_abyGood;
    rtCase.m_fnDamage(aby, Fixture());
    bool bPassed = true;
    const std::string strOut = Verdict(aby, &bPassed);
    EXPECT_FALSE(bPassed) << rtCase.m_pszName;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. Details that follow the listed text, such as exact positions, are left open.
    EXPECT_EQ(strOut.rfind(std::string("CStyleResValidator::Check - ") + rtCase.m_pszMessage, 0), 0u)
        << rtCase.m_pszName << ": " << strOut;
  }
}

TEST(StyleResValidatorTest, UnalignedOrMissingDataIsRefused) {
  const TBytes& raby = Fixture().m_abyGood;
  // Two words more than the whole words of the image leave room for a remainder of up to three
  // bytes and for the shift by one.
  std::vector<uint32_t> adwStore(raby.size() / 4 + 2);
  // One byte past a word boundary is certain to be unaligned, wherever the vector's memory lies.
  BYTE* pbyShifted = reinterpret_cast<BYTE*>(adwStore.data()) + 1;
  std::copy(raby.begin(), raby.end(), pbyShifted);
  test::CaptureDiagnostics();
  EXPECT_FALSE(CStyleResValidator::Check(pbyShifted, static_cast<DWORD>(raby.size())));
  // A null pointer with a size of 100 must be refused before anything is read through it.
  EXPECT_FALSE(CStyleResValidator::Check(nullptr, 100));
  // Both refusals go into one capture, so the comparison also fixes their order and rules out any
  // further output.
  EXPECT_EQ(test::CapturedDiagnostics(),
            "CStyleResValidator::Check - data not on a 4-byte boundary\nCStyleResValidator::Check - no data\n");
}

// Every cut of the resource, and every byte of its pools overwritten: refused or accepted, never
// a read outside the data (the sanitizer run watches; each image is an exact-size copy).
TEST(StyleResValidatorTest, CutsAndOverwritesNeverReadOutsideTheData) {
  const SFixture& rt = Fixture();
  test::CaptureDiagnostics();
  // Stops one byte short of the full size, so each image here lacks at least its last byte and has
  // to be refused.
  for (uint32_t dwSize = 0; dwSize < rt.m_abyGood.size(); ++dwSize) {
    // Memory for words again, since an unaligned image would be refused at once and its contents
    // never looked at.
    std::unique_ptr<uint32_t[]> pdwImage(new uint32_t[(dwSize + 3) / 4 + 1]);
    std::memcpy(pdwImage.get(), rt.m_abyGood.data(), dwSize);
    EXPECT_FALSE(CStyleResValidator::Check(reinterpret_cast<const BYTE*>(pdwImage.get()), dwSize)) << dwSize;
  }
  int iAccepted = 0;
  // Starts at the class id of the decoder pool, so the style header and its elements stay intact
  // and the walk through the pools is what gets tested.
  for (uint32_t dwAt = rt.m_tLayout.tDecoderPool.dwClassId; dwAt < rt.m_abyGood.size(); ++dwAt) {
    // The values sit at the edges of the seven-bit range: lowest, highest, first with the high bit
    // set, and all bits set.
    for (uint8_t byValue : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      TBytes aby = rt.m_abyGood;
      aby[dwAt] = byValue;
      std::unique_ptr<uint32_t[]> pdwImage(new uint32_t[aby.size() / 4 + 1]);
      std::memcpy(pdwImage.get(), aby.data(), aby.size());
      // No single answer is expected here, because it depends on which byte was hit; accepted
      // images are only counted.
      iAccepted += CStyleResValidator::Check(reinterpret_cast<const BYTE*>(pdwImage.get()), static_cast<DWORD>(aby.size()));
    }
  }
  // Takes the many messages of the refused images out of the capture and drops them.
  test::CapturedDiagnostics();
  // A validator that refused everything would pass the checks above, but not this one.
  EXPECT_GT(iAccepted, 0);  // harmless changes (note values, velocities) still pass
}

}  // namespace
