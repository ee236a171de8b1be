// The factory jig's requests through the MIDI hub's SysEx entry in a special boot mode, and
// the replies byte by byte: unique id from the fuse files, amplifier, internal test, velocity
// window, jig values, the report frames and the kernel-version reply. Short, unknown and
// foreign messages change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/BoardRoot.h"
#include "app/midi/SysExRouter.h"
#include "services/PanelLink.h"
#include "ui/FrontController.h"
#include "ui/PageManager.h"
#include "ui/UiTestKit.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/JigSysEx.h"

namespace {

namespace diag = m52600::ui::diag;
using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::string>;
// Requests match only when they carry the id that prepare() hands to the router; the rows with kId
// + 1 use this to act as another maker.
constexpr uint8_t kId = 0x41;

std::vector<Bytes> g_replies;
// Copies the reply, so it can be compared after the sender's buffer is gone.
void Capture(const uint8_t* bytes, int length) { g_replies.emplace_back(bytes, bytes + length); }

void WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal assertion in a helper returns from the helper only; it keeps fwrite from a null file,
  // but the calling code goes on.
  ASSERT_NE(nullptr, f) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A board folder with the two fuse words and a kernel version line; the diagnosis root.
class Jig {
 public:
  // The comma expression makes prepare() run before the UI kit is constructed, because the kit has
  // to start with the boot mode, page manager and reply sink already in place. Its second operand,
  // 1, is what the kit receives.
  explicit Jig(int bootMode = 13, const std::string& kernel = "Linux version 4.1.15 (builder@host)")
      : m_kit((prepare(bootMode), 1)) {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/m52600-jig-XXXXXX";
    m_root = mkdtemp(pattern);
    // mkdir creates one level at a time, so /sys has to come before /sys/fsl_otp.
    for (const char* dir : {"/sys", "/sys/fsl_otp", "/proc"}) mkdir((m_root + dir).c_str(), 0755);
    WriteFile(m_root + "/sys/fsl_otp/HW_OCOTP_CFG1", "0xa5123456\n");  // the high word
    WriteFile(m_root + "/sys/fsl_otp/HW_OCOTP_CFG0", "0x89ABCDEF\n");
    WriteFile(m_root + "/proc/version", kernel);
    app::setBoardRoot(m_root.c_str());
    // Takes the calls that opening the first page caused and then drops any replies, so a test
    // sees only the effects of its own requests.
    m_kit.take();
    g_replies.clear();
  }
  ~Jig() {
    // The sink is removed first, so nothing sent after this fixture reaches g_replies.
    diag::setJigReplySink(nullptr);
    std::system(("rm -rf '" + m_root + "'").c_str());
  }
  // One request from MIDI in; the UI calls it caused.
  Calls request(Bytes bytes) {
    // The message goes in as from MIDI port 0; take() then handles what it posted and returns the
    // logged calls.
    api::midi::inSysEx(0, bytes.data(), bytes.size());
    return m_kit.take();
  }

 private:
  // All of this is process-wide state that an earlier fixture may have changed, so each fixture
  // sets it again.
  static void prepare(int bootMode) {
    m52600::ui::setDiagnosisStartDelayMs(0);
    m52600::ui::resetPageManager();
    diag::resetDiagSequence();
    diag::resetJigState();
    setBootMode(bootMode);
    app::midi::setJigManufacturerId(kId);
    diag::setJigReplySink(&Capture);
  }
  test::UiRootKit m_kit;
  std::string m_root;
};

// Builds the frame expected from the device. Its header continues with 00 01 4C after 0x22, where
// a request has a second 0x22, so the two directions cannot be confused.
Bytes Reply(std::initializer_list<uint8_t> codeAndData) {
  Bytes b = {0xF0, kId, 0x22, 0x00, 0x01, 0x4C};
  b.reserve(b.size() + codeAndData.size() + 1);
  for (uint8_t byte : codeAndData) b.push_back(byte);
  b.push_back(0xF7);
  return b;
}

TEST(JigSysEx, RequestsAreDispatchedByCommandAndAnsweredByteByByte) {
  // The id bytes come from the fuse words with the top bit sent apart: byte 0 is 0xA5, sent as 01
  // 25, and byte 3 is 0x56, sent as 00 56. Codes 0x100 to 0x107 select the eight bytes, so 0x108
  // gets no reply. Jig values are passed on for item 5 but not for items 0 and 14, just outside
  // the range 1 to 13.
  struct Case {
    const char* what;
    Bytes request;
    std::vector<Bytes> replies;
    Calls calls;
  } const cases[] = {
      {"select test 3, step 1", {0xF0, kId, 0x22, 0x22, 0x03, 0x11, 0x03, 0x01, 0xF7}, {},
       {"page 29: destroyed", "page 22: built", "page 22: onJigStep(1)"}},
      {"next test", {0xF0, kId, 0x22, 0x22, 0x03, 0x02, 0xF7}, {}, {"page 29: destroyed", "page 21: built"}},
      {"unique id byte 0", {0xF0, kId, 0x22, 0x22, 0x07, 0x01, 0x00, 0x00, 0x01, 0xF7},
       {Reply({0x07, 0x01, 0x00, 0x01, 0x25})}, {}},
      {"unique id byte 3", {0xF0, kId, 0x22, 0x22, 0x07, 0x01, 0x03, 0x00, 0x01, 0xF7},
       {Reply({0x07, 0x01, 0x03, 0x00, 0x56})}, {}},
      {"unique id byte 7", {0xF0, kId, 0x22, 0x22, 0x07, 0x01, 0x07, 0x00, 0x01, 0xF7},
       {Reply({0x07, 0x01, 0x07, 0x01, 0x6F})}, {}},
      {"unique id with value 2", {0xF0, kId, 0x22, 0x22, 0x07, 0x01, 0x00, 0x00, 0x02, 0xF7}, {}, {}},
      {"code 0x108", {0xF0, kId, 0x22, 0x22, 0x07, 0x01, 0x08, 0x00, 0x01, 0xF7}, {}, {}},
      {"start internal test", {0xF0, kId, 0x22, 0x22, 0x07, 0x00, 0x00, 0x00, 0x00, 0xF7},
       {Reply({0x07, 0x00, 0x00, 0x00, 0x7F})}, {}},  // page 29 is already open
      {"amplifier on", {0xF0, kId, 0x22, 0x22, 0x07, 0x00, 0x01, 0x00, 0x05, 0xF7},
       {Reply({0x07, 0x00, 0x01, 0x00, 0x7F})}, {}},
      {"amplifier off", {0xF0, kId, 0x22, 0x22, 0x07, 0x00, 0x01, 0x00, 0x00, 0xF7},
       {Reply({0x07, 0x00, 0x01, 0x00, 0x00})}, {}},
      {"jig value", {0xF0, kId, 0x22, 0x22, 0x03, 0x10, 0x05, 0x40, 0xF7}, {}, {"page 29: onJigValue(5,64)"}},
      {"jig value item 14", {0xF0, kId, 0x22, 0x22, 0x03, 0x10, 0x0E, 0x40, 0xF7}, {}, {}},
      {"jig value item 0", {0xF0, kId, 0x22, 0x22, 0x03, 0x10, 0x00, 0x40, 0xF7}, {}, {}},
      // Too short for what the command reads, unknown, or someone else's.
      {"no sub-command", {0xF0, kId, 0x22, 0x22, 0x03, 0xF7}, {}, {}},
      {"select without its step", {0xF0, kId, 0x22, 0x22, 0x03, 0x11, 0x03, 0xF7}, {}, {}},
      {"code without value", {0xF0, kId, 0x22, 0x22, 0x07, 0x01, 0x00, 0x00, 0xF7}, {}, {}},
      {"header only", {0xF0, kId, 0x22, 0x22}, {}, {}},
      {"unknown command", {0xF0, kId, 0x22, 0x22, 0x09, 0x00, 0xF7}, {}, {}},
      {"unknown sub-command", {0xF0, kId, 0x22, 0x22, 0x03, 0x05, 0xF7}, {}, {}},
      {"another maker", {0xF0, kId + 1, 0x22, 0x22, 0x03, 0x02, 0xF7}, {}, {}},
      {"another header", {0xF0, kId, 0x22, 0x23, 0x03, 0x02, 0xF7}, {}, {}},
  };
  for (const Case& c : cases) {
    // A new fixture for each row starts again from page 29, so the rows do not depend on their
    // order.
    Jig jig;
    EXPECT_EQ(c.calls, jig.request(c.request)) << c.what;
    EXPECT_EQ(c.replies, g_replies) << c.what;
    EXPECT_TRUE(diag::isJigReplyReceived()) << c.what << ": every SysEx marks the reply";
  }
}

TEST(JigSysEx, TheVelocityWindowNeedsItsWholeMessage) {
  Jig jig;
  EXPECT_EQ(45, diag::keyTestVelocityMin());
  EXPECT_EQ(105, diag::keyTestVelocityMax());
  // This message lacks the upper limit: 0x30 alone must not move the minimum, or the window would
  // be half changed.
  jig.request({0xF0, kId, 0x22, 0x22, 0x70, 0x01, 0x30, 0xF7});
  EXPECT_EQ(45, diag::keyTestVelocityMin()) << "8 bytes are ignored";
  // 0x30 is 48 and 0x60 is 96, taken as minimum and maximum in that order.
  jig.request({0xF0, kId, 0x22, 0x22, 0x70, 0x01, 0x30, 0x60, 0xF7});
  EXPECT_EQ(48, diag::keyTestVelocityMin());
  EXPECT_EQ(96, diag::keyTestVelocityMax());
  diag::setDefaultJigParameters();
  EXPECT_EQ(45, diag::keyTestVelocityMin());
}

TEST(JigSysEx, AllEightIdBytesMarkTheIdSentAndTheValueIsTakenWhole) {
  Jig jig;
  for (uint8_t k = 0; k < 8; ++k) {
    // Checked before each request, so the flag must still be false after seven bytes and turn true
    // only with the eighth.
    EXPECT_FALSE(diag::isUniqueIdSent());
    jig.request({0xF0, kId, 0x22, 0x22, 0x07, 0x01, k, 0x00, 0x01, 0xF7});
  }
  EXPECT_TRUE(diag::isUniqueIdSent());
  // CFG1 gives the upper 32 bits and CFG0 the lower 32.
  const uint64_t id = 0xA512345689ABCDEFull;
  ASSERT_EQ(8u, g_replies.size());
  for (int k = 0; k < 8; ++k) {
    // The most significant byte goes first: k = 0 shifts by 56 and gives 0xA5, k = 7 shifts by 0
    // and gives 0xEF.
    const uint8_t byte = uint8_t(id >> (56 - 8 * k));
    // SysEx data bytes must stay below 0x80, so each id byte travels as its top bit and its low
    // seven bits: 0xEF becomes 01 6F.
    EXPECT_EQ(Reply({0x07, 0x01, uint8_t(k), uint8_t(byte >> 7), uint8_t(byte & 0x7F)}), g_replies[k]);
  }
  int item = 0, value = 0;
  // With nothing pending the call returns false, so the value read below can only come from
  // setJigValue.
  EXPECT_FALSE(diag::takePendingJigValue(&item, &value));
  diag::setJigValue(13, 0x7F);
  ASSERT_TRUE(diag::takePendingJigValue(&item, &value));
  EXPECT_EQ(13, item);
  EXPECT_EQ(0x7F, value);
  // Taking the value also clears it, so it is delivered once.
  EXPECT_FALSE(diag::hasPendingJigValue());
}

TEST(JigSysEx, ReportFramesAndTheItemFrameBeforeANewItemsResult) {
  Jig jig;
  // The number is cut to seven bits: 0x83 goes out as 0x03.
  diag::sendTestNumber(0x83);
  diag::sendStepNumber(2);
  diag::sendItemResult(4, 0, 1);  // kind 0: nothing
  // The first result of item 4 is preceded by its item frame, 6E 04; the next result of the same
  // item is sent alone, and item 5 brings a new item frame.
  diag::sendItemResult(4, 2, 0);
  diag::sendItemResult(4, 3, 1);
  diag::sendItemResult(5, 1, 0);
  const std::vector<Bytes> expected = {Reply({0x6F, 0x03}), Reply({0x6D, 0x02}),       Reply({0x6E, 0x04}),
                                       Reply({0x6C, 0x02, 0x00}), Reply({0x6C, 0x03, 0x01}), Reply({0x6E, 0x05}),
                                       Reply({0x6C, 0x01, 0x00})};
  EXPECT_EQ(expected, g_replies);
}

TEST(JigSysEx, TheKernelVersionReplyKeepsFortyCharactersInSevenBits) {
  // The line has 60 characters, more than the 40 the reply keeps, so the cut is exercised.
  std::string kernel = "Linux version 4.1.15-2.0.0+gb63f3f5 (oe-user@oe-host) #1 SMP";
  kernel[6] = char(0xF6);  // a byte with its top bit
  Jig jig(0, kernel);
  diag::sendKernelVersion();
  ASSERT_EQ(1u, g_replies.size());
  const Bytes& r = g_replies[0];
  // 9 header bytes, 40 characters, a zero and the closing F7 make 51.
  ASSERT_EQ(51u, r.size());
  EXPECT_EQ((Bytes{0xF0, kId, 0x23, 0x00, 0x01, 0x4C, 0x08, 0x7F, 0x70}), Bytes(r.begin(), r.begin() + 9));
  // The character at index 6 was changed from 0x76 to 0xF6; the reply clears the top bit, which
  // gives 0x76 again.
  EXPECT_EQ(0x76, r[9 + 6]);
  EXPECT_EQ(kernel.substr(0, 6), std::string(r.begin() + 9, r.begin() + 15));
  // The zero follows the 40 characters, at 9 + 40.
  EXPECT_EQ(0x00, r[49]);
  EXPECT_EQ(0xF7, r[50]);
  // The first and last bytes are skipped because F0 and F7 are the only ones allowed to have the
  // top bit set.
  for (size_t i = 1; i + 1 < r.size(); ++i) EXPECT_LT(r[i], 0x80) << i;
}

}  // namespace
