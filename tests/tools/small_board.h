// The tools' own test board, tests/data/SMALL.CIR, and its program
// tests/data/SMALL.ICT, which is made here: steps with hand-set standards,
// tolerances and guards, saved by the program's own writer.
#pragma once
#include <string>

namespace small_board {

// Paths in the source tree.
std::string Board_File();
std::string Program_File();

// Builds the program in memory (replacing what is there): one group of 24
// points, never open/short learnt.
void Make_Program();

}  // namespace small_board
