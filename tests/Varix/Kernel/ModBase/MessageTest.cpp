#include <gtest/gtest.h>

#include "Varix/Kernel/ModBase/Message.h"

// A send rewrites bits 0-11 of the type word and keeps the delivery kind in bits 12-15.
TEST(MessageTest, SendsRewriteContentBitsAndKeepDeliveryBits) {
  struct SCase {
    WORD wBefore;
    bool bData;
    BYTE byCode;
    WORD wAfter;
  } const aCases[] = {
      {0x1000, false, 0x07, 0x1107},  // direct link, value
      {0x2000, true, 0x00, 0x2200},   // immediate link, data
      {0x8000, false, 0xFF, 0x81FF},  // buffered link, value
      {0x9FFF, true, 0x12, 0x9212},   // stale content bits are all cleared
      {0x0000, false, 0x01, 0x0101},  // unconnected link
  };
  for (const SCase& ro : aCases) {
    CMessage oMsg;
    oMsg.m_wType = ro.wBefore;
    if (ro.bData)
      oMsg.SetData(ro.byCode, "x", 1);
    else
      oMsg.SetValue(ro.byCode, 42);
    EXPECT_EQ(ro.wAfter, oMsg.m_wType) << std::hex << ro.wBefore;
    EXPECT_EQ(ro.byCode, oMsg.GetCode());
  }
}

TEST(MessageTest, ImmediateOnlyWithoutBufferedBit) {
  CMessage oMsg;
  oMsg.m_wType = kMsgImmediate;
  EXPECT_TRUE(oMsg.IsImmediate());
  oMsg.m_wType = kMsgImmediate | kMsgBuffered;
  EXPECT_FALSE(oMsg.IsImmediate());
}

TEST(MessageTest, PayloadHoldsAFullPointer) {
  static const BYTE s_abyData[4] = {1, 2, 3, 4};
  CMessage oMsg;
  oMsg.SetData(3, s_abyData, 4);
  EXPECT_EQ(static_cast<const void*>(s_abyData), oMsg.GetData());
  EXPECT_EQ(4, oMsg.m_wLength);
  oMsg.SetValue(3, 0xFFFFFFFFu);
  EXPECT_EQ(0xFFFFFFFFu, oMsg.GetValue());
}
