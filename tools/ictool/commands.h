// The commands of ictool, callable from tests with their argument lists.
#pragma once
#include <string>
#include <vector>

// Runs one command line (without the program name); output goes to Out and
// Err. Returns the exit status: 0 done, 1 usage, 2 input that cannot be used.
int Ictool_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err);
