// Other programs and plain host files for the shell and the printer code: the
// user's shell run in the foreground, its start file, and raw writes to a
// file descriptor.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// The program's environment ("NAME=value" strings, ended by null).
char** Environment();

// Runs Prog (looked up in PATH) with Argv and Env and waits for it. Ctrl-C and
// Ctrl-\ typed meanwhile belong to it: ignored here, default there. False
// when it could not start or was killed by a signal; its exit status is its
// own business.
bool Run_Foreground(const std::string& Prog, const std::vector<std::string>& Argv,
                    const std::vector<std::string>& Env);

// A new file named from Template (ending in XXXXXX) holding Text; its name,
// or "" when it cannot be made or written (nothing is left behind).
std::string Write_Temp_File(const std::string& Template, const std::string& Text);
void Remove_File(const std::string& Host_Path);

// Writes all Count bytes to the file descriptor; false at the first write
// that fails or takes nothing.
bool Write_All(int Fd, const char* Data, std::size_t Count);

}  // namespace plat
