// Readers of design data into the neutral netlist: KiCad netlists (the
// schematic editor's S-expression export), IPC-D-356 netlists, and the two
// CSV files that complete them (bill of materials, nail map).
#pragma once
#include <string>

#include "gen/netlist.h"

namespace gen {

enum class Format { Board, Kicad, Ipc356 };

// The format a netlist's text is in: a list headed "export" is KiCad, fixed
// column records (C, P, 3xx, 999) are IPC-D-356, anything else a board file.
Format Detect_Format(const std::string& Text);

// File is the name the errors give. Both false with the first error.
bool Read_Kicad(const std::string& Text, const std::string& File, Netlist* Out, Error* E);
bool Read_Ipc356(const std::string& Text, const std::string& File, Netlist* Out, Error* E);

// A bill of materials: a header naming at least reference and value (type
// and tolerance optional, other columns ignored), then one part a line. A
// value replaces the netlist's, a type sets the part's kind, a tolerance
// ("5%", "+10/-20%") the part's. Every reference must be a part
// of the netlist.
bool Apply_Bom(const std::string& Text, const std::string& File, Netlist* Net, Error* E);

// A nail map: lines "net,point" (a header "net,point" may come first). The
// nets named get their points, the others none. Max_Point is the board's
// last point (1024 without --points).
bool Apply_Nail_Map(const std::string& Text, const std::string& File, int Max_Point, Netlist* Net, Error* E);

// The CSV fields of one line (double quotes around a field, "" inside one).
bool Csv_Fields(const std::string& Line, std::vector<std::string>* Out);

}  // namespace gen
