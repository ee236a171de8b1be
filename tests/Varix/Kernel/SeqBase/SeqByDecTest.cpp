// A sequence that owns a decoder: its body is the decoder as one serialised object. Sequences
// are serialisable objects; the plain ones have no class descriptor.
#include "Varix/Kernel/SeqBase/SeqByDec.h"

#include <gtest/gtest.h>

#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "support/DiagnosticCapture.h"

namespace {

class CTestSeqByDec : public CSeqByDecoder {
 public:
  TTICK OnHappen() override { return SEQ_TERMINATE; }
  TTICK OnSeek(TTICK&, ESeekMode) override { return 0; }
};

// A CDecProp object: class id, N, pattern length 1536, the stream (one end-of-track pack).
std::vector<BYTE> DecoderObject() { return {0, 0, 4, 0, 0, 0, 0x00, 0x06, 0, 0, 0x09, 0x2F, 0x00, 0x80}; }

TEST(SeqByDecoder, WritesAndReadsItsDecoderAsOneObject) {
  std::vector<BYTE> abyIn = DecoderObject();
  abyIn[0] = CDecProp::kwClassId;
  CBufStream oIn;
  oIn.OpenRead(abyIn.data(), static_cast<DWORD>(abyIn.size()));
  CTestSeqByDec oSeq;
  ASSERT_TRUE(oSeq.Read(oIn));
  ASSERT_NE(nullptr, oSeq.GetDecoder());
  EXPECT_EQ(0x600u, oSeq.GetDecoder()->GetLength());
  CDecBase* poFirst = oSeq.GetDecoder();
  oIn.Close();
  oIn.OpenRead(abyIn.data(), static_cast<DWORD>(abyIn.size()));
  ASSERT_TRUE(oSeq.Read(oIn));
  EXPECT_EQ(poFirst, oSeq.GetDecoder());  // read into the decoder there is

  std::vector<BYTE> abyOut(64, 0xEE);
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, abyOut.data(), static_cast<DWORD>(abyOut.size()));
  ASSERT_TRUE(oSeq.Write(oOut));
  EXPECT_EQ(abyIn, std::vector<BYTE>(abyOut.begin(), abyOut.begin() + static_cast<long>(abyIn.size())));

  // The header pass steps over the whole object.
  CBufStream oSkip;
  oSkip.OpenRead(abyIn.data(), static_cast<DWORD>(abyIn.size()));
  CTestSeqByDec oOther;
  EXPECT_TRUE(oOther.ReadHeader(oSkip));
  EXPECT_EQ(0u, oSkip.GetRemaining());
  EXPECT_EQ(nullptr, oOther.GetDecoder());
}

TEST(SeqByDecoder, WithoutADecoderWriteFailsAndSequencesAreNotSerialisable) {
  CTestSeqByDec oSeq;
  EXPECT_EQ(nullptr, oSeq.GetClassInfo());
  std::vector<BYTE> aby(16);
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, aby.data(), static_cast<DWORD>(aby.size()));
  test::CaptureDiagnostics();
  EXPECT_FALSE(oSeq.Write(oOut));
  EXPECT_FALSE(oSeq.WriteObject(oOut));
  const std::string sOut = test::CapturedDiagnostics();
  EXPECT_NE(std::string::npos, sOut.find("CSeqByDecoder::Write - No decoder, or it's not serializable"));
  EXPECT_NE(std::string::npos, sOut.find("CDMSerial::WriteObject - Object not serializable"));
  EXPECT_TRUE(oSeq.ReleaseResource());
}

TEST(SeqByDecoder, AnObjectThatIsNoDecoderIsRefused) {
  // A serialised object pool where a decoder belongs: read, refused and destroyed.
  std::vector<BYTE> aby = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CBufStream oIn;
  oIn.OpenRead(aby.data(), static_cast<DWORD>(aby.size()));
  CTestSeqByDec oSeq;
  test::CaptureDiagnostics();
  EXPECT_FALSE(oSeq.Read(oIn));
  EXPECT_NE(std::string::npos, test::CapturedDiagnostics().find("is not a decoder"));
  EXPECT_EQ(nullptr, oSeq.GetDecoder());
}

}  // namespace
