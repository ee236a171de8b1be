#pragma once
// The front panel's serial link ("/dev/ttymxc2"): the start-up thread that opens the line,
// asks boot mode and version and reflashes the panel when needed; the receive thread and its
// parser, which turn panel messages into UI messages, the master volume and MIDI for the hub;
// the transmit buffer and thread through which every command frame leaves.
//
// Framing: a byte with bit 7 set starts a message (status, d1, d2); a data byte where a status
// is due is dropped, so one lost byte costs one message, never the stream.
//
// Threads: the start-up thread owns the line until ready (open, boot mode, version, flashing,
// and a reopen that hands the new line to the other two through atomics). The receive thread
// alone reads the line and owns the parser's state; what it parses it hands on from there:
// switches and analog values as messages to the UI queue, panel MIDI to the hub's keyboard
// router, the master volume as an atomic word. The transmit thread alone writes the line and
// owns its staging bytes. Any thread may call panelSend and the counters: the pending bytes
// sit under one byte spin lock held only for a copy, with room reserved once. The audio
// thread never talks to the panel.
//
// The state these functions keep is one object's, CPanelLink (PanelLinkObject.h).
#include <cstddef>
#include <cstdint>

// The numbering of the panel's 50 switches (49 is the key scanner's POWER) and 36 LEDs.
enum PanelSwitchId : int { PanelSwitch_Count = 50, PanelSwitch_Power = 49 };
enum PanelLedId : int { PanelLed_Count = 36 };

void startPanelLink();
bool isPanelReady();
// The start-up thread's body (startPanelLink runs it on a thread of its own).
void panelLinkThread();

// Appends a whole frame (or any bytes) to the transmit buffer; the transmit thread sends them
// within about 1 ms, in order. Never blocks on the line; allocates nothing once the buffer
// has its room. When the pending bytes would pass kPanelPendingCap the whole call is dropped
// and counted.
void panelSend(const uint8_t* pbyBytes, size_t uCount);
constexpr size_t kPanelPendingCap = 16384;
constexpr size_t kPanelBytesPerCycle = 1024;
uint32_t panelDroppedSendCount();
size_t panelPendingBytes();
// The bytes taken into the transmit buffer and those written to the line since the process
// started (both wrap): once the written count has reached a queued count read earlier, every
// byte sent before that read has left.
uint32_t panelQueuedByteCount();
uint32_t panelWrittenByteCount();

// Feeds received bytes to the parser (the receive thread; tests call it directly).
void panelParseInput(const uint8_t* pbyBytes, size_t uCount);
void panelRepostMasterVolume();
// The parser back to its start state (no message half received, no analog value yet).
void resetPanelParser();

// 0..13 as the panel reported it; 127 when it never answered.
int getBootMode();
void setBootMode(int nMode);
// Boot modes 1, 5, 6 and 8 to 13 (diagnosis and factory modes): of the link's boot mode, or
// of the mode given.
bool isSpecialBootMode();
bool isSpecialBootMode(int nMode);
// Back to 127 (no answer yet); for tests.
void resetBootMode();

// The panel firmware version the panel reported: -1 until then; values above 127 ignored.
int getPanelVersionMajor();
int getPanelVersionMinor();
void setPanelVersionMajor(int n);
void setPanelVersionMinor(int n);
void resetPanelVersion();

// The line path under the board root and the flashing line of the panel.
const char* panelLinePath();
