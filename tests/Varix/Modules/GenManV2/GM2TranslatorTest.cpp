// The translator in both directions from raw bytes: controller commands on channel 6 in,
// arranger commands, chord-recognition settings and sequencer calls out; and arranger
// signals in, feedback controller bytes out.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Modules/GenManV2/GM2CommandDecoder.h"
#include "Varix/Modules/GenManV2/GM2FeedbackEncoder.h"
#include "support/DiagnosticCapture.h"

namespace {

// Reads the text as hexadecimal numbers separated by blanks until extraction fails at the end, so
// "B5 52" gives {0xB5, 0x52}. The case tables can therefore show messages exactly as they travel
// on the cable.
std::vector<BYTE> Bytes(const char* pszHex) {
  std::vector<BYTE> aby;
  std::istringstream oIn(pszHex);
  unsigned u;
  while (oIn >> std::hex >> u) aby.push_back(BYTE(u));
  return aby;
}

// Channel messages of the command channel as the MIDI in module makes them (running status
// is not used by the application).
std::vector<CEvent> Events(const char* pszHex) {
  // The loop trusts the text to hold whole messages, each with its own status byte; a message cut
  // short would make it index past the end of the array.
  const std::vector<BYTE> aby = Bytes(pszHex);
  std::vector<CEvent> aoEvents;
  for (size_t i = 0; i < aby.size();) {
    const BYTE byStatus = aby[i];
    // Dropping the top bit leaves the message number: 0x8n gives 0, 0x9n 1, 0xBn 3 and 0xCn 4.
    // Whatever remains counts as pitch bend, which 0xEn (6) needs.
    const BYTE byCode = BYTE(((byStatus >> 4) & 7) == 0 ? EVSC_NOTEOFF
                             : ((byStatus >> 4) & 7) == 1 ? EVSC_NOTEON
                             : ((byStatus >> 4) & 7) == 3 ? EVSC_CTRL_CHANGE
                             : ((byStatus >> 4) & 7) == 4 ? EVSC_PRG_CHANGE
                                                          : EVSC_PITCH_B_CHANGE);
    aoEvents.emplace_back();
    // Program change has one data byte, so it advances by two bytes instead of three. The channel
    // digit of the status is dropped and track 0 passed, so the decoder never sees the 5 of 0xB5.
    if (byCode == EVSC_PRG_CHANGE) {
      aoEvents.back().SetChnMsg(byCode, 0, aby[i + 1]);
      i += 2;
    } else {
      aoEvents.back().SetChnMsg(byCode, 0, aby[i + 1], aby[i + 2]);
      i += 3;
    }
  }
  return aoEvents;
}

// Turns each decoder call into text and joins the calls with "; ". One string comparison then
// checks which calls came, their arguments, their order and their number.
class CRecordingCommands : public IGM2CommandSink {
 public:
  void SendArrValue(BYTE byKind, DWORD dwValue) override { Add("arr " + N(byKind) + " " + N(dwValue)); }
  void SendArrData(BYTE byKind, const BYTE (&rkaby)[4]) override {
    Add("arr " + N(byKind) + " {" + N(rkaby[0]) + " " + N(rkaby[1]) + " " + N(rkaby[2]) + " " + N(rkaby[3]) + "}");
  }
  void SendChordRecConfig(BYTE byItem, const BYTE (&rkaby)[2]) override {
    Add("cfg " + N(byItem) + " {" + N(rkaby[0]) + " " + N(rkaby[1]) + "}");
  }
  void SetTempo(DWORD dw) override { Add("tempo " + N(dw)); }
  void SetSyncOutput(bool b) override { Add(b ? "syncout driver" : "syncout none"); }
  void SetSyncInput(bool b) override { Add(b ? "syncin driver" : "syncin none"); }

  std::string m_s;

 private:
  static std::string N(DWORD dw) { return std::to_string(dw); }
  void Add(const std::string& rs) { m_s += (m_s.empty() ? "" : "; ") + rs; }
};

// One row is a byte sequence and the full text expected from the recording sink. An empty command
// text demands that the decoder make no call at all.
struct SCommandCase {
  const char* m_pszBytes;
  const char* m_pszCommands;
};

// In the first rows bit 6 of controller 0x52 tells press from release: 0x44 and 0x04 both name
// value 4 but give 170 and 171. Tempo is expected in microseconds per beat, rounded down: 60000000
// / 168 = 357142.
const SCommandCase kaoCommands[] = {
    {"B5 52 44 B5 52 04", "arr 170 4; arr 171 4"},  // intro 1: press, then release
    {"B5 52 4F B5 52 0F", "arr 170 15; arr 171 15"},
    {"B5 52 7F", "arr 160 0"},
    {"B5 52 3F", "arr 162 0"},
    {"B5 53 28 B5 52 11", "tempo 357142"},  // 40 + 128 = 168 BPM
    {"B5 53 78 B5 52 10", "tempo 500000"},
    {"B5 52 10", "tempo 235294"},  // no low bits yet: 255
    {"B5 53 00 B5 52 10", ""},     // tempo 0 is not set
    {"B5 00 02 B5 20 05 C5 07", "arr 173 {0 2 7 0}"},  // bank 2 is the row; controller 32 has no effect
    {"C5 09", "arr 173 {0 0 9 0}"},
    {"B5 52 50", "cfg 3 {0 0}"},
    {"B5 52 53", "cfg 3 {0 3}"},
    {"B5 52 3E B5 52 7E", "cfg 0 {0 0}; cfg 0 {0 1}"},
    {"B5 52 3D B5 52 7D", "cfg 1 {0 0}; cfg 1 {0 1}"},
    {"B5 52 39 B5 52 79", "cfg 11 {0 0}; cfg 10 {0 0}"},
    {"B5 52 3A B5 52 7A", "arr 176 {0 0 0 0}; arr 176 {0 1 0 0}"},
    {"B5 52 3B B5 52 7B", "syncout none; syncout driver"},
    {"B5 52 3C B5 52 7C", "syncin none; syncin driver"},
    {"B5 52 14 B5 52 38 B5 52 54 B5 52 78", ""},  // unassigned values
    {"B5 07 64 95 30 40 85 30 00 E5 00 40 B5 51 01", ""},  // other controllers and messages
};

TEST(GM2TranslatorTest, CommandsFromBytes) {
  for (const SCommandCase& rk : kaoCommands) {
    // A new decoder for each row, because it keeps state between events: a tempo needs controller
    // 0x53 first and 0x52 after it. The row that expects 255 BPM depends on no 0x53 having come
    // before.
    CGM2CommandDecoder oDecoder;
    CRecordingCommands oSink;
    for (const CEvent& rkoEvent : Events(rk.m_pszBytes)) oDecoder.Decode(rkoEvent, oSink);
    EXPECT_EQ(oSink.m_s, rk.m_pszCommands) << rk.m_pszBytes;
  }
}

// Writes the feedback as hexadecimal text, with "| " for each flush, so a missing, early or
// repeated flush fails the comparison. The sink receives no channel, so the 5 in "B5" and "C5" is
// fixed text here.
class CRecordingFeedback : public IGM2FeedbackSink {
 public:
  void PutEvent(BYTE byCode, BYTE byData1, BYTE byData2) override {
    char sz[16];
    // Program change carries a single data byte; byData2 is left out of the text.
    if (byCode == EVSC_PRG_CHANGE)
      std::snprintf(sz, sizeof(sz), "C5 %02X ", byData1);
    else
      std::snprintf(sz, sizeof(sz), "B5 %02X %02X ", byData1, byData2);
    m_s += sz;
  }
  void Flush() override { m_s += "| "; }
  std::string m_s;
};

// One row is an arranger signal and the bytes it must produce. An empty text also rules out a
// flush, since a flush alone would leave "| ".
struct SFeedbackCase {
  WORD m_wMsgId;
  BYTE m_byKind;
  // The packing depends on the message and kind. For 0x800F kind 6 the lamp state is the low byte
  // and the element the next one, so 3 + 256 * 4 must come out as 0x34, state in the high digit
  // and element in the low.
  DWORD m_dwValue;
  const char* m_pszBytes;
  bool m_bRefused = false;  // with a diagnostic
};

// Chord values are chord words; position values are measure + 65536 x beat.
const SFeedbackCase kaoFeedback[] = {
    {0x800F, 0, 0, "C5 00 | "},
    {0x800F, 2, 0, "B5 52 7F | "},
    {0x800F, 3, 0, "B5 52 3F | "},
    {0x800F, 4, 120, "B5 53 78 B5 52 10 | "},
    {0x800F, 4, 168, "B5 53 28 B5 52 11 | "},
    {0x800F, 4, 300, "B5 53 2C B5 52 11 | "},
    {0x800F, 5, 0x34, "B5 56 34 | "},
    {0x800F, 6, 3 + 256 * 4, "B5 54 34 | "},
    {0x800F, 6, 7 + 256 * 15, "B5 54 7F | "},
    {0x800F, 5, 0x80, "", true},          // does not fit a controller
    {0x800F, 6, 8 + 256 * 1, "", true},   // lamp state 8
    {0x800F, 6, 0 + 256 * 16, "", true},  // element 16
    {0x800F, 1, 0, ""},
    {0x800F, 7, 0, ""},
    {0x8011, 0, 0, "B5 57 00 | "},
    {0x8011, 0, 70 + 65536 * 2, "B5 57 46 | "},  // measure 70, beat 2
    {0x8011, 1, 0, ""},
    {0x8015, 0, 0x00040000, "B5 55 00 B5 55 20 B5 55 34 B5 55 40 | "},  // C major over E
    {0x8015, 0, 0x09020202, "B5 55 09 B5 55 22 B5 55 32 B5 55 42 | "},
    {0x8015, 0, 0x17000B2F, "B5 55 17 B5 55 2B B5 55 30 B5 55 6F | "},
    {0x8015, 0, CChord::kdwNoChord, "B5 55 1F | "},
    {0x8015, 0, 0x18000000, "", true},  // type 24 does not exist
    {0x8015, 1, 0, ""},
    {0x8012, 0, 0, ""},
};

// Takes a row to the encoder function for its message id. Positions and chords have only kind 0
// here; other kinds, like unknown ids, answer 0 without reaching the encoder, so their rows expect
// no bytes.
int Encode(const SFeedbackCase& rk, IGM2FeedbackSink& rSink) {
  switch (rk.m_wMsgId) {
    case CGM2FeedbackEncoder::kwMsgIdSignals:
      return CGM2FeedbackEncoder::EncodeSignal(rk.m_byKind, rk.m_dwValue, rSink);
    case CGM2FeedbackEncoder::kwMsgIdMetro:
      // Splits the value into measure and beat: 70 + 65536 * 2 becomes measure 70 and beat 2.
      return rk.m_byKind == 0 ? CGM2FeedbackEncoder::EncodePosition(WORD(rk.m_dwValue), WORD(rk.m_dwValue >> 16), rSink)
                              : 0;
    case CGM2FeedbackEncoder::kwMsgIdChord: {
      // The chord word fills the first four of six bytes. From the rows, 0x17000B2F must come out
      // as 0x17, 0x20 + 0x0B, 0x30 + 0x00 and 0x40 + 0x2F, all on controller 0x55.
      BYTE abyPayload[6] = {0, 0, 0, 0, 100, 0};
      std::memcpy(abyPayload, &rk.m_dwValue, 4);
      return rk.m_byKind == 0 ? CGM2FeedbackEncoder::EncodeChord(abyPayload, 6, rSink) : 0;
    }
    default:
      return 0;
  }
}

TEST(GM2TranslatorTest, FeedbackToBytes) {
  for (const SFeedbackCase& rk : kaoFeedback) {
    CRecordingFeedback oSink;
    test::CaptureDiagnostics();  // refused values are reported
    Encode(rk, oSink);
    const std::string sReport = test::CapturedDiagnostics();
    // Checked in both directions: a refused row must leave the diagnostic, and any other row must
    // not.
    EXPECT_EQ(sReport.find("CGM2TaskSignal::Exec - ") != std::string::npos, rk.m_bRefused) << sReport;
    EXPECT_EQ(oSink.m_s, rk.m_pszBytes) << std::hex << rk.m_wMsgId << " kind " << int(rk.m_byKind) << " value "
                                         << rk.m_dwValue;
  }
}

// Too few bytes for a chord word, or no payload at all, must answer 0 and leave the sink
// untouched, without even a flush.
TEST(GM2TranslatorTest, ShortChordPayloadIsIgnored) {
  CRecordingFeedback oSink;
  const BYTE abyShort[2] = {0, 0};
  EXPECT_EQ(CGM2FeedbackEncoder::EncodeChord(abyShort, 2, oSink), 0);
  EXPECT_EQ(CGM2FeedbackEncoder::EncodeChord(nullptr, 0, oSink), 0);
  EXPECT_EQ(oSink.m_s, "");
}

}  // namespace
