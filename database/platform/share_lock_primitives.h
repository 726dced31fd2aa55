// The few system calls that the share lock's policy (share_lock.cpp) builds
// on, one set for each system (share_lock_posix.cpp, share_lock_win32.cpp).
// Paths are as the file layer takes them (UTF-8 on Windows); nothing here
// names a type of any operating system.
#pragma once

#include <cstdint>
#include <string>

namespace db::platform::sharelock {

// Whether the database at `path` is on a folder whose locks may not reach
// the other clients of a file server: on POSIX a network or FUSE file
// system, on Windows a network drive or a UNC path.
bool OnNetworkFolder(const std::string& path);

// The characters that end a path's folder part.
const char* PathSeparators();

// Who this writer is, as the owner file records it. `System` tells the
// writers whose process numbers this one can judge apart from the others
// of the same host name (a Windows program under Wine beside a Linux one).
std::string HostName();
std::string SystemName();
std::uint64_t ProcessNumber();

// Whether the process of that number on this host has plainly ended; a
// process that may still run (or cannot be looked at) is not gone.
bool ProcessGone(std::uint64_t process);

enum class Made {
    Yes,      // the folder is this writer's
    Taken,    // a folder (or anything) of that name is there
    NotHere,  // the folder takes nothing new from this user
};
// Makes the lock folder, which the file server decides.
Made MakeFolder(const std::string& lock);

// Writes the owner file into the lock folder, made new: Yes when that
// worked whole; NotHere when the folder plainly takes no files from this
// user (access denied, a read-only share); Taken for any other failure
// (through smbnetfs the folder not found for a moment while another client
// renames, the client's I/O error), which is waited out as another
// writer's lock.
Made WriteOwner(const std::string& lock, const std::string& content);

// The owner file of the lock folder (empty when not there yet) and the
// folder's age in seconds by its last change; false when the folder is gone
// or cannot be read.
bool ReadOwner(const std::string& lock, std::string& content, long long& age);

// Removes the owner file and the folder, riding out a client that lets go
// of the file on the server a moment late. Best effort.
void RemoveLock(const std::string& lock);

enum class Moved { Yes, Gone, Failed };
// Renames the lock folder to `aside`.
Moved MoveFolder(const std::string& lock, const std::string& aside);

}  // namespace db::platform::sharelock
