#pragma once
// Results of connecting an out-link to a task (also the system API's Connect result).
enum EConnectionResult : int {
  CON_DIRECT = 1,           // same level: sends call the target
  CON_IMMEDIATE = 2,        // target more urgent: sends run at once in its level
  CON_BUFFERED = 3,         // target less urgent: sends are queued
  CON_FORCED_BUFFERED = 4,  // forced buffering on the same or a more urgent level
  CON_NO_CONNECTION = 0,
  CON_NO_DOWNWARD = -1,
  CON_NO_MULTIPLE_LINKS = -2,
  CON_ALREADY_CONNECTED = -3,
  CON_BAD_MESSAGE_CODE = -4,
};

// Connect modes.
constexpr int kConnectNormal = 0;
constexpr int kConnectForceBuffered = 1;

// Result of a send on an out-link without a link.
constexpr int kSendNotConnected = 5;
