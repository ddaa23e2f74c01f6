// DOS file services over the Linux file system.
//
// DOS paths ("C:\ICT\DEMO.ICT", "demo.ict", "..\OLD\X.ICT") are translated
// through a drive table: by default C: is the directory the program started
// in and Z: is the host root. Existing names match case-insensitively, so
// "C:\ICT\DEMO.ICT" and "c:\ict\demo.ict" find the same file. A name holding
// '/' is a host path (absolute, or relative to the current directory).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// Drive table. Letters 'A'-'Z'; drive numbers count from 1 = A.
void Reset_Drives();                    // C: = start directory, Z: = "/"
bool Set_Drive(char Letter, const std::string& Host_Root);
void Clear_Drive(char Letter);
std::string Drive_Root(char Letter);    // "" when the drive is not in the table
int Current_Drive();                    // 1 = A
bool Set_Current_Drive(int Drive);      // false when the drive is not in the table
std::string Current_Dir(int Drive);     // within the drive, "\" or "\SUB\DIR"
bool Change_Dir(const char* Dos_Path);  // false when no such directory
std::string Current_Dos_Dir();          // "C:\SUB\DIR"

// The host path of a DOS (or host) path; "" when its drive is unknown.
std::string Host_Path(const char* Path);

// Stores Name in a fixed text field of Size bytes (terminator included) as a
// DOS-style name, the rest of the field zeros. Host paths become drive-table
// names ("C:\DATA\X.ICT"). False, with the field untouched, when the name
// cannot be expressed within the field (too long, or outside every drive).
bool Dos_Name(const char* Name, char* Field, std::size_t Size);

// fopen on the translated path (always binary). Null on failure, errno set.
FILE* Dos_Fopen(const char* Path, const char* Mode);

// Free bytes on a drive (1 = A); -1 when the drive is unknown.
long long Free_Bytes(int Drive);

// Free bytes on the file system that would hold the file Path (its directory,
// symbolic links followed as Replace_File does); -1 when the drive is unknown.
long long Free_Bytes_At(const char* Path);

// Writes Data to Path as a whole: into a temporary file of the target's
// directory that replaces the target only when every byte was written and
// flushed. Only a regular file that may be written, or a name where nothing
// exists, is replaced: a directory gives EISDIR, a device, FIFO or socket
// EINVAL, a read-only file (no owner write bit, even for root) EACCES, and
// it stays as it is. A symbolic link is followed and its target replaced in
// the target's own directory. The file replaced keeps its permissions (and
// its owner where the process may set it); other hard links to it keep the
// old contents. An existing file of the same name in another case is the one
// replaced. Temporary files of saves that were killed (ours, unlocked) are
// removed from that directory first. Returns 0, or the errno of the failure
// (the old file is intact).
int Replace_File(const char* Path, const void* Data, std::size_t Size);

// Tests: the next Replace_File fails with ENOSPC after Bytes bytes (-1 = off).
void Inject_Write_Failure(long long Bytes);

// Called with errno for device-level failures (I/O error, medium gone,
// read-only file system) before the call fails; null = no handler.
using Device_Error_Fn = void (*)(int Err);
void Set_Device_Error_Hook(Device_Error_Fn Fn);
bool Is_Device_Error(int Err);

}  // namespace plat
