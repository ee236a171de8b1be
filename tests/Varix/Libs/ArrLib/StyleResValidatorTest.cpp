#include "Varix/Libs/ArrLib/StyleResValidator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/StyleImage.h"

using namespace StyleImage;

namespace {

uint32_t Get32(const TBytes& rab, uint32_t dwAt) {
  uint32_t dw;
  std::memcpy(&dw, &rab[dwAt], 4);
  return dw;
}
void Set32(TBytes& rab, uint32_t dwAt, uint32_t dw) { std::memcpy(&rab[dwAt], &dw, 4); }
void Set16(TBytes& rab, uint32_t dwAt, uint16_t w) { std::memcpy(&rab[dwAt], &w, 2); }
uint32_t Elem(int nType) { return 4 + 80 + 260 * nType; }

// Checks an image; answers what was printed ("" when it passed).
std::string Verdict(const TBytes& rabyImage, bool* pbPassed = nullptr) {
  CAlignedImage oImage(rabyImage);
  testing::internal::CaptureStdout();
  const bool bPassed = CStyleResValidator::Check(oImage.Data(), oImage.Size());
  const std::string strOut = testing::internal::GetCapturedStdout();
  if (pbPassed) *pbPassed = bPassed;
  EXPECT_EQ(bPassed, strOut.empty()) << strOut;
  return strOut;
}

TEST(StyleResValidatorTest, FixtureStylePasses) {
  bool bPassed = false;
  EXPECT_EQ(Verdict(Build(FourElementStyle()), &bPassed), "");
  EXPECT_TRUE(bPassed);
}

TEST(StyleResValidatorTest, AStyleWithoutElementsPasses) {
  EXPECT_EQ(Verdict(Build(SStyle{})), "");
}

// Damage to the bytes of the fixture, at places found from its layout.
struct SPatch {
  const char* m_pszName;
  std::function<void(TBytes&, const SLayout&)> m_fnDamage;
  const char* m_pszMessage;
};

TEST(StyleResValidatorTest, EveryDamagedFieldIsRefusedWithItsMessage) {
  const SPatch atCases[] = {
      {"header cut", [](TBytes& rab, const SLayout&) { rab.resize(3983); }, "header truncated: 3983 bytes"},
      {"style class id", [](TBytes& rab, const SLayout&) { rab[0] = 7; }, "class id 7, not a style"},
      {"element type", [](TBytes& rab, const SLayout&) { rab[Elem(4)] = 5; }, "element 4: type 5"},
      {"numerator 0", [](TBytes& rab, const SLayout&) { rab[Elem(0) + 1] = 0; }, "element 0: time signature 0/2^2"},
      {"exponent 11", [](TBytes& rab, const SLayout&) { rab[Elem(6) + 2] = 11; }, "element 6: time signature 4/2^11"},
      {"chord table", [](TBytes& rab, const SLayout&) { rab[Elem(0) + 3 + 23] = 6; }, "element 0: chord table entry 23 is 6"},
      {"handle out of range", [](TBytes& rab, const SLayout&) { Set16(rab, Elem(8) + 144, 4); }, "element 8: chord-variation handle 4"},
      {"chord type without variation", [](TBytes& rab, const SLayout&) { rab[Elem(0) + 3 + 5] = 1; },
       "element 0: chord type 5 has no chord variation"},
      {"NTT", [](TBytes& rab, const SLayout&) { Set32(rab, Elem(0) + 28 + 8, 4); }, "element 0: NTT 4 on track 2"},
      {"decoder pool id", [](TBytes& rab, const SLayout& rt) { rab[rt.m_dwDecoderPool] = 11; }, "decoder pool: class id 11, not a pool"},
      {"decoder block size", [](TBytes& rab, const SLayout& rt) { Set32(rab, rt.m_dwDecoderPool + 2, 0xFFFFFFF0); },
       "decoder pool: block of 4294967280 bytes truncated"},
      {"decoder count", [](TBytes& rab, const SLayout& rt) {
         Set32(rab, rt.m_dwDecoderPool + 6 + Get32(rab, rt.m_dwDecoderPool + 2), 0x40000001);
       }, "decoder pool: offset table of 1073741825 objects truncated"},
      {"decoder offset", [](TBytes& rab, const SLayout& rt) {
         Set32(rab, rt.m_dwChoVarPool - 4, Get32(rab, rt.m_dwDecoderPool + 2));
       }, "decoder pool: offset"},
      {"decoder class id", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwDecoders[2]] = 7; }, "decoder 2: class id 7 is not a decoder"},
      {"stream length", [](TBytes& rab, const SLayout& rt) { Set32(rab, rt.m_adwDecoders[1] + 2, 100000); },
       "decoder 1: stream of 100000 bytes truncated"},
      {"pattern length 0", [](TBytes& rab, const SLayout& rt) { Set32(rab, rt.m_adwDecoders[0] + 6, 0); }, "decoder 0: length 0"},
      {"reference chord", [](TBytes& rab, const SLayout& rt) {
         Set32(rab, rt.m_adwDecoders[1] + 10 + Get32(rab, rt.m_adwDecoders[1] + 2), 0x18000000);
       }, "decoder 1: reference chord 0x18000000"},
      {"key 0x80", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwDecoders[1] + 10 + 2] = 0x80; }, "decoder 1: key 0x80"},
      {"velocity 0", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwDecoders[1] + 10 + 3] = 0; }, "decoder 1: note velocity 0"},
      {"SysEx pack type", [](TBytes& rab, const SLayout& rt) {
         rab[rt.m_adwDecoders[1] + 10] = 0x4A;  // the note pack read as SysEx: pack type 36,
         rab[rt.m_adwDecoders[1] + 10 + 3] = 0;  // 6 data bytes
       }, "decoder 1: SysEx pack type 36"},
      {"data byte 0x80", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwDecoders[2] + 10 + 2] = 0xBC; }, "decoder 2: data byte 0xBC"},
      {"stop mark", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwDecoders[2] + 10 + 4] = 0x1F; }, "decoder 2: stop mark"},
      {"pack cut by the stream length", [](TBytes& rab, const SLayout& rt) {
         Set32(rab, rt.m_adwDecoders[0] + 2, 5);
       }, "decoder 0: pack at"},
      {"choVar pool id", [](TBytes& rab, const SLayout& rt) { rab[rt.m_dwChoVarPool] = 0; }, "chord-variation pool: class id 0, not a pool"},
      {"choVar pool cut", [](TBytes& rab, const SLayout& rt) { rab.resize(rt.m_dwChoVarPool + 8); }, "chord-variation pool: block of"},
      {"variator class id", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwVariators[1]] = 5; }, "chord variation 1: class id 5"},
      {"control class id", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwVariators[0] + 4] = 9; }, "chord variation 0: control track of class id 9"},
      {"control length 0", [](TBytes& rab, const SLayout& rt) { Set32(rab, rt.m_adwVariators[3] + 10, 0); }, "chord variation 3: length 0"},
      {"control non-meta", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwVariators[0] + 14] = 0x01; }, "chord variation 0: pack code 1"},
      {"control pattern number", [](TBytes& rab, const SLayout& rt) { rab[rt.m_adwVariators[0] + 14 + 6 + 5] = 3; },
       "chord variation 0: pattern 3 of 3"},
  };
  const SStyle tStyle = FourElementStyle();
  SLayout tLayout;
  const TBytes abyGood = Build(tStyle, &tLayout);
  for (const SPatch& rtCase : atCases) {
    TBytes aby = abyGood;
    rtCase.m_fnDamage(aby, tLayout);
    bool bPassed = true;
    const std::string strOut = Verdict(aby, &bPassed);
    EXPECT_FALSE(bPassed) << rtCase.m_pszName;
    EXPECT_EQ(strOut.rfind(std::string("CStyleResValidator::Check - ") + rtCase.m_pszMessage, 0), 0u)
        << rtCase.m_pszName << ": " << strOut;
  }
}

// Damage that needs a different style description rather than a byte patch.
TEST(StyleResValidatorTest, PatternTableDefectsAreRefused) {
  struct {
    const char* m_pszName;
    std::function<void(SStyle&)> m_fnDamage;
    const char* m_pszMessage;
  } const atCases[] = {
      {"64 patterns", [](SStyle& rt) { rt.m_atVariators[0].m_atPatterns.resize(64, SPatternRef{3, 0, 0}); }, "chord variation 0: 64 patterns"},
      {"pattern class", [](SStyle& rt) { rt.m_atVariators[0].m_atPatterns[1].m_wClassId = 7; }, "chord variation 0: pattern 1 of class id 7"},
      {"pattern track", [](SStyle& rt) { rt.m_atVariators[2].m_atPatterns[0].m_byTrack = 8; }, "chord variation 2: pattern 0 on track 8"},
      {"decoder handle", [](SStyle& rt) { rt.m_atVariators[1].m_atPatterns[2].m_hDecoder = 12; }, "chord variation 1: pattern 2 decoder handle 12"},
      {"chord pattern, plain decoder", [](SStyle& rt) { rt.m_atVariators[0].m_atPatterns[2].m_hDecoder = 0; },
       "chord variation 0: pattern 2 of class id 5 with decoder class id 9"},
      {"guitar pattern, chord decoder", [](SStyle& rt) { rt.m_atVariators[0].m_atPatterns[2].m_wClassId = 14; },
       "chord variation 0: pattern 2 of class id 14 with decoder class id 1"},
      {"long delta", [](SStyle& rt) { rt.m_atDecoders[0].m_abyStream = TBytes{0x90, 0x80, 0x80, 0x80, 0x80, 0x01, 0x3C, 0x64}; },
       "decoder 0: delta at"},
      {"flagged pack without its end", [](SStyle& rt) { rt.m_atDecoders[0].m_abyStream = TBytes{0x14, 0x01, 0x02}; }, "decoder 0: pack at"},
      {"meta type", [](SStyle& rt) { rt.m_atDecoders[0].m_abyStream = TBytes{0x09, 0x80, 0x00, 0x80}; }, "decoder 0: meta type 0x80"},
      {"tempo 0", [](SStyle& rt) { rt.m_atVariators[0].m_abyControl = TBytes{0x09, 0x51, 0x00, 0x03, 0, 0, 0}; }, "chord variation 0: tempo event"},
      {"short start event", [](SStyle& rt) { rt.m_atVariators[0].m_abyControl = TBytes{0x09, 0x7E, 0x00, 0x02, 0x03, 0x00}; },
       "chord variation 0: control event 3 of 2 bytes"},
      {"guitar decoder around a plain one", [](SStyle& rt) {
         rt.m_atDecoders[0].m_wClassId = 15;
       }, nullptr},  // builds a valid guitar decoder: must pass
  };
  for (const auto& rtCase : atCases) {
    SStyle tStyle = FourElementStyle();
    rtCase.m_fnDamage(tStyle);
    bool bPassed = false;
    const std::string strOut = Verdict(Build(tStyle), &bPassed);
    if (rtCase.m_pszMessage == nullptr) {
      EXPECT_TRUE(bPassed) << rtCase.m_pszName << ": " << strOut;
      continue;
    }
    EXPECT_FALSE(bPassed) << rtCase.m_pszName;
    EXPECT_EQ(strOut.rfind(std::string("CStyleResValidator::Check - ") + rtCase.m_pszMessage, 0), 0u)
        << rtCase.m_pszName << ": " << strOut;
  }
}

TEST(StyleResValidatorTest, UnalignedOrMissingDataIsRefused) {
  const TBytes aby = Build(FourElementStyle());
  TBytes abyShifted(aby.size() + 1, 0);
  std::copy(aby.begin(), aby.end(), abyShifted.begin() + 1);
  CAlignedImage oImage(abyShifted);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CStyleResValidator::Check(oImage.Data() + 1, static_cast<DWORD>(aby.size())));
  EXPECT_FALSE(CStyleResValidator::Check(nullptr, 100));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CStyleResValidator::Check - data not on a 4-byte boundary\nCStyleResValidator::Check - no data\n");
}

// Every cut of the resource and every byte of its pools overwritten: refused or accepted,
// never a read outside the data (the sanitizer run watches).
TEST(StyleResValidatorTest, CutsAndOverwritesNeverReadOutsideTheData) {
  SLayout tLayout;
  const TBytes abyGood = Build(FourElementStyle(), &tLayout);
  testing::internal::CaptureStdout();
  for (uint32_t dwSize = 0; dwSize < abyGood.size(); ++dwSize) {
    const TBytes aby(abyGood.begin(), abyGood.begin() + dwSize);
    CAlignedImage oImage(aby);
    EXPECT_FALSE(CStyleResValidator::Check(oImage.Data(), dwSize)) << dwSize;
  }
  for (uint32_t dwAt = tLayout.m_dwDecoderPool; dwAt < abyGood.size(); ++dwAt) {
    for (uint8_t byValue : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      TBytes aby = abyGood;
      aby[dwAt] = byValue;
      CAlignedImage oImage(aby);
      CStyleResValidator::Check(oImage.Data(), oImage.Size());
    }
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
