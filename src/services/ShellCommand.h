#pragma once
// The shell-command runner.

// Runs the line through "/bin/sh -c" and waits for it to end: 1 when it started and exited
// with status 0, else 0.
int runShellCommand(const char* pszCommandLine);
