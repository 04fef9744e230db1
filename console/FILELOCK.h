// Locks between sessions: an exclusive or a shared flock per open file,
// taken without waiting unless FileLockWait is asked.
#pragma once
#include <string_view>

// Takes an exclusive lock (flock) on an open file without waiting; it lasts
// until the handle is closed.  -1 when taken; 0 when another open of the file
// holds a lock (error state kFileInUse) or the lock failed (error state set).
constexpr int kFileInUse = 1012;
int FileLock(int handle);
// Takes a shared lock (flock) without waiting, for a reader that wants the
// file unchanged while it reads: any number of readers hold one together,
// and a writer's FileLock is refused meanwhile.  Returns as FileLock does.
int FileLockShared(int handle);
// As FileLock, but waits while another open of the file holds its lock.
int FileLockWait(int handle);
// Whether a file could be locked exclusively right now: -1 yes (or the file
// does not exist), 0 when another open of it holds a lock.  Nothing is kept.
int FileLockFree(std::string_view name);
