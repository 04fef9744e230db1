// Running other programs with the console handed over.  Programs are started
// from an argument list, never through a shell command line.
#pragma once
#include <string>
#include <vector>

// Full path of a program of the system (VOSK-1, BUA, REA): beside the running
// executable first, then on PATH; empty when not found.
std::string FindProgram(const std::string& name);
// Directory of the running executable.
std::string ExecutableDir();

// Runs argv[0] (a path, or a name looked up on PATH) with the terminal handed
// over and waits.  The caller's screen model is kept; the terminal is
// repainted afterwards.  Under the headless backend the child continues the
// same key script and snapshot file and starts from this screen; this program
// then goes on with what the child left unread.
// Returns the exit status, or -1 when the program could not be started
// (errorText then says why).
int RunProgram(const std::vector<std::string>& argv, std::string* errorText = nullptr);

// The processors this process may run on (its affinity, which a container
// or taskset narrows), at least 1: what work split over threads should use.
int UsableProcessors();

// The user's shell: $SHELL, else /bin/sh.
std::string UserShell();
