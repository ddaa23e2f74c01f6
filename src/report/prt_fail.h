// The failure report of a group on the printer (menu command, F7, the panel's
// print button, and the test cycle after each group when printing is on).
#pragma once

struct MENU;

// Item: the group (0-based) whose failures are printed. Returns 27.
int Prt_Fail(MENU* Menu, int Item);

// With two I/O cards, the fixture of the last run (1 fixture B), as the test
// cycle keeps it; the shell installs it. Without one the card addressed now
// counts.
using Fixture_Query_Fn = int (*)();
void Set_Fixture_Query(Fixture_Query_Fn Fn);
