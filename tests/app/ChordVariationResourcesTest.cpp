// The chord-variation files into the application's resource table: rows across files, their
// payloads and name blocks, a table the engine's resource table can lock, and damaged files.
#include "app/ChordVariationResources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Libs/ArrLib/StyleResValidator.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"

namespace {

namespace cv = api::chordVariation;

// The loaded rows live in the global chordVariationResources table, which outlives a test, so the
// fixture empties it before and after each one. Write records each path in m_vFiles, and TearDown
// deletes those files.
class ChordVariationResourcesTest : public testing::Test {
 protected:
  void SetUp() override { cv::initializeChordVariation(); }
  void TearDown() override {
    cv::initializeChordVariation();
    for (const std::string& s : m_vFiles) std::remove(s.c_str());
  }
  // The name joins the process id and the number of files written so far, so neither the files of
  // one test nor those of test processes running side by side overwrite each other. Empty input
  // still creates a file, of zero bytes, which the damaged-file cases need.
  std::string Write(const std::vector<uint8_t>& rkvBytes) {
    const std::string sPath = testing::TempDir() + "cv_" + std::to_string(getpid()) + "_" +
                              std::to_string(m_vFiles.size()) + ".bin";
    std::FILE* pFile = std::fopen(sPath.c_str(), "wb");
    EXPECT_NE(nullptr, pFile);
    if (!rkvBytes.empty()) std::fwrite(rkvBytes.data(), 1, rkvBytes.size(), pFile);
    std::fclose(pFile);
    m_vFiles.push_back(sPath);
    return sPath;
  }
  // Encodes the pairs as one file image in the order of the list, which is the order the rows are
  // later expected in.
  static std::vector<uint8_t> File(std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> il) {
    stylefix::CChoVarFile oFile;
    for (const auto& ro : il) oFile.AddResource(ro.first, ro.second);
    return oFile.Encode();
  }
  // There is no range check: dwRow must be below m_dwEntryCount, and rows must be loaded, since
  // initializeChordVariation sets m_ptEntries to null.
  const ChordVariationResource& Row(DWORD dwRow) const {
    return chordVariationResources.m_ptEntries[dwRow];
  }
  std::vector<uint8_t> Payload(DWORD dwRow) const {
    return std::vector<uint8_t>(Row(dwRow).m_pbyData, Row(dwRow).m_pbyData + Row(dwRow).m_dwSize);
  }
  std::string Name(DWORD dwRow) const { return static_cast<const char*>(Row(dwRow).m_pvDescription); }
  std::vector<std::string> m_vFiles;
};

TEST_F(ChordVariationResourcesTest, RowsOfTheSecondFileFollowThoseOfTheFirst) {
  // The uneven payload sizes give the alignment check below its worth: packed end to end, the
  // payload of Two would start 3 bytes after that of One, while every row's data must start on a
  // 4-byte boundary.
  const std::string sFirst = Write(File({{"One", {1, 2, 3}}, {"Two", {4}}, {"Three", {5, 6}}}));
  const std::string sSecond = Write(File({{"Four", {7, 8, 9, 10, 11}}, {"Five", {12}}}));
  EXPECT_EQ(3, cv::appendChordVariationResource(sFirst.c_str()));
  EXPECT_EQ(2, cv::appendChordVariationResource(sSecond.c_str()));
  ASSERT_EQ(5u, chordVariationResources.m_dwEntryCount);
  EXPECT_EQ(16u, chordVariationResources.m_dwRowWidth);
  const std::vector<std::vector<uint8_t>> vPayloads{{1, 2, 3}, {4}, {5, 6}, {7, 8, 9, 10, 11}, {12}};
  const std::vector<std::string> vNames{"One", "Two", "Three", "Four", "Five"};
  for (DWORD i = 0; i < 5; ++i) {
    EXPECT_EQ(vPayloads[i], Payload(i)) << i;
    EXPECT_EQ(vNames[i], Name(i)) << i;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(Row(i).m_pbyData) % 4) << i;
  }
  cv::initializeChordVariation();
  EXPECT_EQ(0u, chordVariationResources.m_dwEntryCount);
  EXPECT_EQ(nullptr, chordVariationResources.m_ptEntries);
}

TEST_F(ChordVariationResourcesTest, TheEngineTableLocksTheLoadedStyles) {
  const std::string sPop = Write(File({{stylefix::kPopStyleName, stylefix::MakePopStyle().Build()}}));
  const std::string sWaltz = Write(File({{stylefix::kWaltzStyleName, stylefix::MakeWaltzStyle().Build()}}));
  ASSERT_EQ(1, cv::appendChordVariationResource(sPop.c_str()));
  ASSERT_EQ(1, cv::appendChordVariationResource(sWaltz.c_str()));
  ResManAdapter::CTinyResTable oTable;
  oTable.SetResourceCheck(&CStyleResValidator::Check);
  oTable.Init(chordVariationResources.m_ptEntries,
              chordVariationResources.m_dwEntryCount, chordVariationResources.m_dwRowWidth);
  ResManAdapter::tHRES hRes = nullptr;
  ASSERT_EQ(0, oTable.LockRes(2, 0, 1, hRes));
  // The lock hands out the address of the loaded payload itself, so the loaded rows must stay in
  // place while the engine's table uses them.
  EXPECT_EQ(Row(1).m_pbyData, oTable.GetResPtr(hRes));
  EXPECT_EQ(std::string(stylefix::kWaltzStyleName), Name(1));
  EXPECT_EQ(0, oTable.UnlockRes(hRes));
  // Rows count from 0, so the two styles are rows 0 and 1; asking for row 2 returns 1, where a
  // successful lock returns 0.
  EXPECT_EQ(1, oTable.LockRes(2, 0, 2, hRes));
}

// Damaged files add the whole entries they hold and say why; nothing is read past the file.
TEST_F(ChordVariationResourcesTest, DamagedFilesAddWhatTheyHoldAndSayWhy) {
  // An 8-byte header and two entries of 24 bytes make the info chunk 56 bytes long. Of the cuts
  // below, 56 bytes end just before the data chunk, 38 stop 6 bytes into the second entry, and the
  // whole less 2 leaves half of B's payload.
  const std::vector<uint8_t> vGood = File({{"A", {1, 2, 3, 4}}, {"B", {5, 6, 7, 8}}});
  auto Cut = [&](size_t uSize) { return std::vector<uint8_t>(vGood.begin(), vGood.begin() + long(uSize)); };
  std::vector<uint8_t> vShortChunk = vGood;
  vShortChunk[4] = 4;  // the info chunk claims less than its header
  std::vector<uint8_t> vNoInfo = vGood;
  vNoInfo[0] = 'I';
  const struct {
    const char* m_pszName;
    std::vector<uint8_t> m_vFile;
    int m_nRows;
    const char* m_pszSays;
  } aCases[] = {
      {"empty file", {}, 0, "no \"info\" chunk"},
      {"no info chunk", vNoInfo, 0, "no \"info\" chunk"},
      {"chunk length below its header", vShortChunk, 0, "has length 4"},
      {"data cut inside the second payload", Cut(vGood.size() - 2), 1, "payload 1 of 4 bytes runs past the data"},
      {"data chunk missing", Cut(8 + 48), 0, "no \"data\" chunk"},
      {"info cut inside the second entry", Cut(8 + 30), 0, "no \"data\" chunk"},
  };
  for (const auto& rkCase : aCases) {
    SCOPED_TRACE(rkCase.m_pszName);
    // Appending adds to the rows already there, so without this the count below would include
    // those of earlier cases.
    cv::initializeChordVariation();
    const std::string sPath = Write(rkCase.m_vFile);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rkCase.m_nRows, cv::appendChordVariationResource(sPath.c_str()));
    const std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find(rkCase.m_pszSays)) << sOut;
    EXPECT_EQ(DWORD(rkCase.m_nRows), chordVariationResources.m_dwEntryCount);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, cv::appendChordVariationResource("/nonexistent/TM-62_defaultCV.bin"));
  EXPECT_EQ("appendChordVariationResource - cannot open /nonexistent/TM-62_defaultCV.bin\n",
            testing::internal::GetCapturedStdout());
}

}  // namespace
