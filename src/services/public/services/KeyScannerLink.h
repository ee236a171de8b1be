#pragma once
// The key scanner's serial link ("/dev/ttymxc1"): a thread that owns the line, parses the
// scanner's 3-byte messages and hands them on (keys to the MIDI hub, the UI queue and the LCD
// key marks; pedal, battery, DC jack, POWER and version to their modules), and the transmit
// buffer of the scanner's commands.
//
// Framing: a status byte (bit 7 set) starts a message, so a lost byte costs one message; a
// message half received when a command leaves is kept; a C0 skips the data byte after it, in
// this read or the next. Only statuses 0x80-0xEF are dispatched; system bytes (F0-FF) are
// not passed on, apart from FC (power off, at once) and FE (ignored). The power-off sequence
// runs on a thread of its own, so the line is read on while it runs; power frames that arrive
// meanwhile are ignored.
//
// Threads: the key-scanner thread owns the line, the parser and the staged bytes, and hands
// each message on from there: a key to the hub's keyboard router, to the UI queue and to the
// LCD model's key marks (under the model's lock); pedal data, battery, DC jack and version to
// their modules (each guards its own state); POWER as a switch message to the UI queue.
// Any thread may call keyScannerSend: the command is copied under a byte spin lock and an
// eventfd wakes the thread, which writes it. stopKeyScannerThread and the flags are atomics.
// The audio thread never talks to the key scanner.
//
// The state these functions keep is one object's, CKeyScannerLink (KeyScannerLinkObject.h).
#include <cstddef>
#include <cstdint>

// The thread body: runs until stopKeyScannerThread. When the line cannot be opened it prints
// "cannot open <path>", marks the link ended and returns at once.
void keyScannerThread();
bool isKeyScannerReady();
// Set when the thread found no line; cleared by stopKeyScannerThread and a new start.
bool isKeyScannerEnded();
// The thread sends what is pending and ends within about 10 ms.
void stopKeyScannerThread();

// Appends a command; dropped (and counted) while the link is not running, or when the
// pending bytes would pass kKeyScannerPendingCap.
void keyScannerSend(const uint8_t* pbyBytes, size_t uCount);
void keyScannerSendStart();  // FA
constexpr size_t kKeyScannerPendingCap = 1024;
uint32_t keyScannerDroppedSendCount();

// Feeds received bytes to the parser (the link thread; tests call it directly).
void keyScannerParseInput(const uint8_t* pbyBytes, size_t uCount);
void resetKeyScannerParser();
// True from a power frame until the power-off sequence it started has ended.
bool isKeyScannerPowerOffRunning();

const char* keyScannerLinePath();
