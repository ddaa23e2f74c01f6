// Bounded reading of whole files for the loaders (programs, ICT.CNF, text
// resource files, board files). Only regular files are read: a directory,
// device, FIFO or socket is refused without blocking on it, and a file above
// a bound that no real file of the system reaches is refused before it fills
// memory.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// Far above the largest real file: a program of 2048 steps with full tables
// is about 220 KB, a board file of 1024 points a few hundred KB.
constexpr std::size_t MAX_READ_BYTES = 16u << 20;

// Refusals of Read_Regular_File besides an errno.
constexpr int READ_NOT_REGULAR = -1;  // a directory, device, FIFO or socket
constexpr int READ_TOO_LARGE = -2;    // more than the bound

// Reads the whole regular file at a host path into Out. Returns 0, the errno
// of a failure to open or read (errno is set to it too), or one of the
// refusals above; Out is empty unless 0 is returned.
int Read_Regular_File(const std::string& Host_Path, std::vector<unsigned char>* Out,
                      std::size_t Max_Bytes = MAX_READ_BYTES);

// True when the host path is a regular file that opens for reading; never
// blocks (a FIFO is not opened for reading).
bool Is_Regular_File(const std::string& Host_Path);
// True when the host path names a regular file (following symbolic links),
// readable or not; opens nothing.
bool Names_Regular_File(const std::string& Host_Path);

// Why a read failed: "not a regular file", "larger than 16777216 bytes", or
// the system's text of the errno.
std::string Read_Error_Text(int Code);

// A note a loader leaves for the main screen's comment line (a file cut
// short, a file refused in favour of another), which start-up and the load
// command would otherwise draw over. Notes of one start-up are joined.
void Add_Load_Note(const std::string& Text);
// The notes left since the last call, then none.
std::string Take_Load_Note();

// A read stream over Bytes (which must outlive it); null when out of memory.
FILE* Open_Bytes(std::vector<unsigned char>& Bytes);

}  // namespace plat
