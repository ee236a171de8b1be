#pragma once
// The threads that must never wait for another, the engine pump and the audio thread, mark
// themselves. A producer on such a thread never waits for room in a queue to the audio thread:
// what finds the queue full is kept in its overflow, or dropped and counted. A producer on any
// other thread waits for room instead (without holding a lock), so that a flood from it loses
// nothing while the audio thread keeps draining.
namespace realtime {

inline thread_local bool t_bNeverWaits = false;

inline void setThisThreadNeverWaits(bool bNever) { t_bNeverWaits = bNever; }
inline bool thisThreadNeverWaits() { return t_bNeverWaits; }

}  // namespace realtime
