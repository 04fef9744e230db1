// Waiting for a printer or port command (a "command:" destination): what it
// is sent and its end are waited for at most the time the setting
// PRINTTIMEOUT allows (seconds, default 60), counted on the real clock from
// its start; one that takes longer is stopped (SIGTERM, then SIGKILL) and
// its output is a failure.  Once a wait has lasted a second a
// "Printing..." box shows that the program is not hung; it goes when the
// command has ended.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// The time a command may take, in milliseconds (PRINTTIMEOUT).
int64_t PrintTimeoutMs();
// Milliseconds of the real monotonic clock (also under the headless
// console: a command takes real time).
int64_t PrintClockMs();
// For a wait on the command started at startedMs: shows the box when it is
// due and returns how long to wait next (1 .. 1000 ms), or -1 when the
// command's time is up.
int PrintWaitMs(int64_t startedMs, const std::string& name);
// Waits for the command to end; false when its time ran out first (it is
// then stopped and reaped, and why says so).  status: its wait status.
// Takes the box away.
bool WaitForCommand(pid_t pid, int64_t startedMs, const std::string& name, int& status, std::string& why);
