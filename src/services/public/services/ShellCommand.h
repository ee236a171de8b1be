#pragma once
// The shell-command runner: every command the system runs on the board (GPIO, I2C, mounting,
// copying, flashing) goes through it.
#include <string>

// Runs the line through "/bin/sh -c" and waits for it to end: 1 when it started and exited
// with status 0, else 0 (a missing program, a non-zero status, a child ended by a signal).
// The child starts with an empty signal mask and every signal at its default disposition,
// whatever the calling thread blocks or ignores; it inherits only descriptors opened without
// O_CLOEXEC (ours all carry it).
int runShellCommand(const char* pszCommandLine);

// The one way to put a word into a shell line: the word in single quotes, each quote in it
// written as '\''. Paths and anything else that comes from outside the line go through it.
std::string shellQuote(const std::string& sWord);
