/*
 * Checks photo lists, which save the state of several objects in one block and put it back later.
 * The listed objects write in list order when a photo is taken and read in the same order when it
 * is restored. The first tests use a one-byte object, the later ones a stream decoder whose
 * position must survive both a photo and a written position record. A list does not own its
 * objects, and they must be removed before it is destroyed.
 */
#include "Varix/Kernel/SeqBase/PhoList.h"

#include <gtest/gtest.h>

#include "Varix/Libs/ArrLib/DecProp.h"
#include "support/DecodedLists.h"
#include "support/DiagnosticCapture.h"

namespace {

// A photogenic object that keeps one byte, and can be told to stop being saveable or to fail.
class CByte : public CPhotogenic {
 public:
  int GetPhotoSize(int) override { return 1; }
  BOOL WritePhoto(CPhoto& roPhoto, int) override {
    if (m_bFailWrite) return FALSE;
    roPhoto.Put(&m_byValue, 1);
    return TRUE;
  }
  BOOL ReadPhoto(CPhoto& roPhoto, int) override {
    roPhoto.Get(&m_byValue, 1);
    return TRUE;
  }
  BOOL IsSaveable() override { return m_bSaveable; }

  BYTE m_byValue = 0;
  bool m_bSaveable = true;
  bool m_bFailWrite = false;
};

// Puts events at four different ticks, so the decoder tests have several positions to leave and
// return to.
stylefix::CPatternStream FourNotes() {
  stylefix::CPatternStream oStream(1536);
  oStream.Note(0, 60, 100, 96, 1).Note(384, 62, 100, 96, 2).Note(768, 64, 100, 96, 3).Control(1000, 7, 90, 3);
  return oStream;
}

TEST(PhoListTest, ObjectsAreWrittenAndReadInListOrder) {
  CByte oA, oB;
  CPhotosList oList(0);
  oList.AddPhotogenic(&oA);
  oList.AddPhotogenic(&oB);
  // Set after the objects were added: the photo holds the values at the time of TakePhoto, not of
  // AddPhotogenic.
  oA.m_byValue = 1;
  oB.m_byValue = 2;
  CPhoto* poPhoto = oList.TakePhoto(77);
  ASSERT_NE(poPhoto, nullptr);
  EXPECT_EQ(poPhoto->GetTick(), 77u);
  EXPECT_EQ(poPhoto->GetSize(), 2);
  oA.m_byValue = oB.m_byValue = 9;
  EXPECT_TRUE(oList.RestorePhoto(poPhoto));
  EXPECT_EQ(oA.m_byValue, 1);
  EXPECT_EQ(oB.m_byValue, 2);
  // Takes the address of the pointer so that it can clear the caller's copy as well.
  CPhotosListBase::FreePhoto(&poPhoto);
  EXPECT_EQ(poPhoto, nullptr);
  oList.RemovePhotogenic(&oA);
  oList.RemovePhotogenic(&oB);
}

TEST(PhoListTest, ListWithoutObjectsGivesAPhotoWithoutData) {
  CPhotosList oList(0);
  test::CaptureDiagnostics();
  CPhoto* poPhoto = oList.TakePhoto(0);
  EXPECT_EQ(test::CapturedDiagnostics(), "CPhoto::CreateData - Photo size not greater than 0\n");
  // An empty list yields a photo object without data rather than null, so the pointer alone does
  // not tell whether anything was saved, and the photo still has to be freed.
  ASSERT_NE(poPhoto, nullptr);
  EXPECT_FALSE(poPhoto->HasData());
  EXPECT_FALSE(oList.RestorePhoto(poPhoto));
  EXPECT_FALSE(oList.RestorePhoto(nullptr));
  CPhotosListBase::FreePhoto(&poPhoto);
}

TEST(PhoListTest, UnsaveableObjectOrFailedWriteGivesNoPhoto) {
  CByte oA;
  CPhotosList oList(0);
  oList.AddPhotogenic(&oA);
  oA.m_bSaveable = false;
  EXPECT_EQ(oList.TakePhoto(0), nullptr);
  oA.m_bSaveable = true;
  // The object now agrees to be saved and fails while writing; the caller gets null rather than a
  // half-written photo.
  oA.m_bFailWrite = true;
  EXPECT_EQ(oList.TakePhoto(0), nullptr);
  oList.RemovePhotogenic(&oA);
}

TEST(PhoListTest, MembershipChangesDiscardKeptPhotos) {
  CByte oA, oB, oStranger;
  CPhotosList oList(0);
  oList.AddPhotogenic(&oA);
  oList.KeepPhoto(oList.TakePhoto(1));
  EXPECT_FALSE(oList.RemovePhotogenic(&oStranger));
  EXPECT_FALSE(oList.RemovePhotogenic(nullptr));
  EXPECT_NE(oList.GetPhotoChain(), nullptr);  // untouched by a failed removal
  // With oB in the list a photo is two bytes long, so the kept one-byte photo no longer fits and
  // the chain is emptied.
  oList.AddPhotogenic(&oB);
  EXPECT_EQ(oList.GetPhotoChain(), nullptr);
  oList.KeepPhoto(oList.TakePhoto(2));
  EXPECT_TRUE(oList.RemovePhotogenic(&oA));
  EXPECT_EQ(oList.GetPhotoChain(), nullptr);
  oList.RemovePhotogenic(&oB);
}

TEST(PhoListTest, DecoderPhotoRestoresTickAndPendingEvent) {
  const stylefix::CPatternStream oStream = FourNotes();
  test::CStreamDecoder oBody(oStream.Encode(), oStream.Length());
  CDecProp& roDecoder = oBody.Decoder();
  roDecoder.Rewind();
  test::NextList(roDecoder);
  test::NextList(roDecoder);
  CPhotosList oList(CDecProp::kiPhotoMode);
  oList.AddPhotogenic(&roDecoder);
  CPhoto* poPhoto = oList.TakePhoto(roDecoder.GetCurrentTick());
  ASSERT_NE(poPhoto, nullptr);
  EXPECT_EQ(poPhoto->GetSize(), 12);
  const TTICK tTick = roDecoder.GetCurrentTick();
  // Two lists are read past the photo, so the restore has to take back both the tick and the
  // events already handed out.
  const stylefix::SExpectedList tNext = test::NextList(roDecoder);
  test::NextList(roDecoder);
  EXPECT_TRUE(oList.RestorePhoto(poPhoto));
  EXPECT_EQ(roDecoder.GetCurrentTick(), tTick);
  EXPECT_TRUE(test::NextList(roDecoder) == tNext);
  CPhotosListBase::FreePhoto(&poPhoto);
  oList.RemovePhotogenic(&roDecoder);
}

// Write position / read position and save / restore return to the same next list, at every
// point of the stream, including after the end of track is pending and after it is handed out.
TEST(PhoListTest, DecoderPositionsGiveTheSameNextList) {
  const stylefix::CPatternStream oStream = FourNotes();
  const std::vector<stylefix::SExpectedList> atAll = oStream.ExpectedLists();
  for (size_t uTaken = 0; uTaken < atAll.size(); ++uTaken) {
    // A new decoder each round, so nothing carries over from the position tested before.
    test::CStreamDecoder oBody(oStream.Encode(), oStream.Length());
    CDecProp& roDecoder = oBody.Decoder();
    roDecoder.Rewind();
    for (size_t n = 0; n < uTaken; ++n) test::NextList(roDecoder);
    const TTICK tTick = roDecoder.GetCurrentTick();

    uint32_t adwRecord[4] = {};
    CBufStream oOut;
    oOut.Open(CMStream::omWrite, reinterpret_cast<BYTE*>(adwRecord), sizeof adwRecord);
    ASSERT_TRUE(roDecoder.WritePosition(oOut));
    EXPECT_EQ(oOut.GetOffset(), 13u);

    // Saving comes after WritePosition, so the comparison with atAll below also shows that writing
    // the record did not move the decoder.
    roDecoder.SavePosition();
    const stylefix::SExpectedList tNext = test::NextList(roDecoder);
    EXPECT_TRUE(tNext == atAll[uTaken]) << uTaken;
    test::NextList(roDecoder);
    roDecoder.RestorePosition();
    EXPECT_EQ(roDecoder.GetCurrentTick(), tTick);
    EXPECT_TRUE(test::NextList(roDecoder) == tNext) << "photo, after " << uTaken;

    // The decoder has moved on since the record was written, so the 13 bytes must bring back both
    // the tick and the next list.
    roDecoder.Prepare();
    CBufStream oIn;
    oIn.OpenRead(reinterpret_cast<const BYTE*>(adwRecord), 13);
    ASSERT_TRUE(roDecoder.ReadPosition(oIn));
    EXPECT_EQ(roDecoder.GetCurrentTick(), tTick);
    EXPECT_TRUE(test::NextList(roDecoder) == tNext) << "record, after " << uTaken;
  }
}

TEST(PhoListTest, ShortPositionRecordIsRefused) {
  const stylefix::CPatternStream oStream = FourNotes();
  test::CStreamDecoder oBody(oStream.Encode(), oStream.Length());
  const uint32_t adwRecord[3] = {0, 0, 0};
  CBufStream oIn;
  // One byte short of the 13 that WritePosition produces.
  oIn.OpenRead(reinterpret_cast<const BYTE*>(adwRecord), 12);
  EXPECT_FALSE(oBody.Decoder().ReadPosition(oIn));
}

TEST(PhoListDeathTest, ListMustBeEmptiedBeforeItGoes) {
  // Locals are destroyed in reverse order, so oList goes first, while oA is still in it, and the
  // check for an empty list fires.
  EXPECT_DEATH(
      {
        CByte oA;
        CPhotosList oList(0);
        oList.AddPhotogenic(&oA);
      },
      "m_poHeadPhotogenic == NULL");
}

TEST(PhoListDeathTest, ObjectThatStopsBeingSaveableBreaksTheTake) {
  class CFickle : public CByte {
   public:
    // True on the first call and false afterwards, so the object passes one check inside TakePhoto
    // and fails a later one. A refusal from the start gives null, as tested above; a change during
    // the take asserts.
    BOOL IsSaveable() override { return m_iCalls++ == 0; }
    int m_iCalls = 0;
  };
  EXPECT_DEATH(
      {
        CFickle oA;
        CPhotosList oList(0);
        oList.AddPhotogenic(&oA);
        oList.TakePhoto(0);
      },
      "IsSaveable");
}

}  // namespace
