// ictool results: the records of the results database as lists, figures,
// exports and a report page; and the results options of ictool test.
#pragma once
#include <string>
#include <vector>

struct Results_Options {
  std::string Db;  // "" the settings' database, else RESULTS.DB here
  std::string Program, Station, Verdict, Since, Until;
  bool Json = false;
  std::string Out;  // html: the page's file
  std::string Today;  // --today: the report's date
};

// Its command line (Args[0] "results"): false with the reason in Err.
bool Parse_Results_Args(const std::vector<std::string>& Args, std::vector<std::string>* Pos, Results_Options* O,
                        std::string* Err);

// The command after "results": list, steps, pareto, yield, export, html.
int Results_Command(const std::vector<std::string>& Pos, const Results_Options& O, std::string* Out,
                    std::string* Err);

// ictool results ...: parsing, then the command; the exit status.
int Results_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err);
