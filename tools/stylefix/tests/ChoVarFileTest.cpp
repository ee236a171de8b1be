/*
 * Pins the byte layout CChoVarFile produces: AddResource collects named payloads, Encode lays them
 * out as an info chunk and a data chunk, and WriteFile must put those same bytes on disk.
 */
#include "stylefix/ChoVarFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

using namespace stylefix;

namespace {
using Bytes = std::vector<uint8_t>;
}

TEST(ChoVarFileTest, InfoEntriesThenPayloadsBackToBack) {
  CChoVarFile oFile;
  oFile.AddResource("Pop", {0xA1, 0xA2, 0xA3});
  oFile.AddResource("Fifteen chars!!", {0xB1});
  // Each chunk size is little-endian and counts its own 8-byte header: 8 + 2 x 24 = 56 for info, 8
  // + 3 + 1 = 12 for data.
  const Bytes kExpected = {
      'i', 'n', 'f', 'o', 56, 0, 0, 0,
      0, 0, 0, 0, 3, 0, 0, 0, 'P', 'o', 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 1, 0, 0, 0, 'F', 'i', 'f', 't', 'e', 'e', 'n', ' ', 'c', 'h', 'a', 'r', 's', '!', '!', 0,
      'd', 'a', 't', 'a', 12, 0, 0, 0,
      0xA1, 0xA2, 0xA3, 0xB1,
  };
  EXPECT_EQ(oFile.Encode(), kExpected);
}

TEST(ChoVarFileTest, EmptyFileHoldsTwoEmptyChunks) {
  const Bytes kExpected = {'i', 'n', 'f', 'o', 8, 0, 0, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0};
  EXPECT_EQ(CChoVarFile().Encode(), kExpected);
}

// A refused resource must leave nothing behind, hence the count of 0 after both throws.
TEST(ChoVarFileTest, RefusesNamesWithoutRoomForTheTerminatorAndEmptyPayloads) {
  CChoVarFile oFile;
  EXPECT_THROW(oFile.AddResource("Sixteen chars!!!", {1}), std::invalid_argument);
  EXPECT_THROW(oFile.AddResource("Empty", {}), std::invalid_argument);
  EXPECT_EQ(oFile.Count(), 0u);
}

TEST(ChoVarFileTest, WriteFileStoresTheEncodedBytes) {
  CChoVarFile oFile;
  oFile.AddResource("Pop", {1, 2, 3, 4});
  const std::string kPath = ::testing::TempDir() + "stylefix_cv_test.bin";
  ASSERT_TRUE(oFile.WriteFile(kPath));
  std::FILE* pFile = std::fopen(kPath.c_str(), "rb");
  ASSERT_NE(pFile, nullptr);
  // Larger than the 44 bytes expected, so surplus bytes in the file would be read too and fail the
  // comparison.
  Bytes abyRead(200);
  abyRead.resize(std::fread(abyRead.data(), 1, abyRead.size(), pFile));
  std::fclose(pFile);
  std::remove(kPath.c_str());
  EXPECT_EQ(abyRead, oFile.Encode());
  EXPECT_FALSE(oFile.WriteFile(::testing::TempDir() + "no/such/folder/cv.bin"));
}
