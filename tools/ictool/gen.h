// ictool gen: a test program and its coverage report from design data.
#pragma once
#include <string>

#include "gen/generate.h"
#include "gen/netlist.h"

struct Gen_Args {
  std::string Format;  // "board", "kicad", "ipc356"; "" from the content
  std::string Bom, Nails, Report, Out;
  int Points = 0;
};

// Reads a board file of the simulated tester into the neutral netlist.
bool Board_To_Netlist(const std::string& Text, const std::string& File, gen::Netlist* N, gen::Error* E);

// The coverage report as JSON.
std::string Coverage_Json(const gen::Coverage& C);

// Generates from Netlist; the coverage text goes to Out. Returns 0 written, 2
// input that cannot be used (nothing written, the reason in Err).
int Gen_Program(const Gen_Args& A, const std::string& Netlist, std::string* Out, std::string* Err);
