/*
 * Selects records from the results database and prints them as text, JSON or CSV, or writes them
 * as an HTML page. Results_Main parses the arguments and may fix the clock; Results_Command then
 * checks the command, builds the filter, settles which database to open and runs one query, whose
 * records feed whichever branch was asked for. Mistakes in the arguments return 1 before a
 * database is opened, while failures of settings, database or page file return 2. Everything but
 * the HTML page is appended to Out.
 */
#include "ictool/results.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "results/html.h"
#include "results/json_out.h"
#include "results/settings.h"
#include "results/stats.h"
#include "results/store.h"

namespace {

using results::Jn;
using results::Js;

// Ignores case and returns an empty string for anything that is not a verdict: "pass" gives
// "PASS", "passed" gives "". The caller must therefore sort out an option that was not given
// before it calls this.
std::string Verdict_Of(const std::string& V) {
  std::string U;
  for (char C : V) U += static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return U == "PASS" || U == "FAIL" || U == "ABORT" ? U : "";
}

// Expects a fresh filter, since the Has_ flags are only ever set here and not cleared. On false
// the filter may be partly filled and must not be used.
bool Make_Filter(const Results_Options& O, results::Filter* F, std::string* Err) {
  F->Program = O.Program;
  F->Station = O.Station;
  if (!O.Verdict.empty()) {
    F->Verdict = Verdict_Of(O.Verdict);
    if (F->Verdict.empty()) {
      *Err += "ictool: --verdict takes PASS, FAIL or ABORT, not " + O.Verdict + "\n";
      return false;
    }
  }
  // The tuples hold pointers, so the loop writes straight into the filter. Afterwards a
  // ten-character --until, a bare date such as 2024-05-01, is moved on by 86400 seconds; one with
  // a time, such as 2024-05-01T08:30, is left as it is.
  for (auto [Name, Text, Has, T] : {std::tuple{"--since", &O.Since, &F->Has_Since, &F->Since},
                                    std::tuple{"--until", &O.Until, &F->Has_Until, &F->Until}}) {
    if (Text->empty()) continue;
    if (!results::Parse_Time(*Text, T)) {
      *Err += std::string("ictool: ") + Name + " takes YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not " + *Text + "\n";
      return false;
    }
    *Has = true;
  }
  // --until DAY takes that whole day.
  if (F->Has_Until && O.Until.size() == 10) F->Until += 24 * 3600;
  return true;
}

// Used for failed steps and for full readings alike, so both have the same keys. A limit the step
// does not have is written as null, which keeps it apart from a limit of zero.
std::string Step_Json(const results::Step_Reading& S) {
  std::string J = "{\"step\":" + std::to_string(S.Step) + ",\"part_no\":" + Js(S.Part_No) + ",\"type\":" +
                  Js(S.Type) + ",\"err\":" + std::to_string(S.Err) + ",\"value\":" + Jn(S.Value) +
                  ",\"std\":" + Jn(S.Std) + ",\"lo\":" + (S.Has_Lo ? Jn(S.Lo) : "null") +
                  ",\"hi\":" + (S.Has_Hi ? Jn(S.Hi) : "null") + ",\"unit\":" + Js(S.Unit) + "}";
  return J;
}

// The short form serves list, the full one export. Full only adds keys, so a consumer of the short
// form can read both.
std::string Record_Json(const results::Board_Record& R, bool Full) {
  std::string J = "{\"time\":" + Js(results::Time_Text(R.Time)) + ",\"station\":" + Js(R.Station) +
                  ",\"program\":" + Js(R.Program) + ",\"board\":" + Js(R.Board) + ",\"group\":" +
                  std::to_string(R.Group) + ",\"serial\":" + Js(R.Serial) + ",\"verdict\":" + Js(R.Verdict);
  if (Full)
    J += ",\"uid\":" + Js(R.Uid) + ",\"program_hash\":" + Js(R.Program_Hash) + ",\"redo\":" +
         (R.Redo ? "true" : "false") + ",\"shorts\":" + results::Groups_Json(R.Shorts) + ",\"opens\":" + results::Groups_Json(R.Opens);
  J += ",\"failed_steps\":[";
  for (std::size_t i = 0; i < R.Failed.size(); ++i) J += (i ? "," : "") + Step_Json(R.Failed[i]);
  J += "]";
  if (Full) {
    J += ",\"readings\":[";
    for (std::size_t i = 0; i < R.Readings.size(); ++i) J += (i ? "," : "") + Step_Json(R.Readings[i]);
    J += "]";
  }
  return J + "}";
}

// Codes other than 1, 2 and 3 all read as PASS.
const char* Err_Text(int E) { return E == 1 ? "HIGH" : E == 2 ? "LOW" : E == 3 ? "BOTH" : "PASS"; }

// F must hold exactly one conversion for a double. Text beyond 63 characters is cut.
std::string Fixed(const char* F, double V) {
  char B[64];
  std::snprintf(B, sizeof B, F, V);
  return B;
}

// A CSV field, quoted when it needs to be.
std::string Csv(const std::string& S) {
  if (S.find_first_of(",\"\n\r") == std::string::npos) return S;
  std::string O = "\"";
  // A quote inside the field is doubled: a"b becomes "a""b".
  for (char C : S) O += C == '"' ? std::string("\"\"") : std::string(1, C);
  return O + "\"";
}

// Pins of a group are joined by dashes and groups by blanks: {1,2} and {5,6,7} give "1-2 5-6-7".
// There is no comma or quote in the result, so export can write it without Csv.
std::string Pins_Text(const results::Pin_Groups& G) {
  std::string S;
  for (const auto& P : G) {
    if (!S.empty()) S += ' ';
    for (std::size_t i = 0; i < P.size(); ++i) S += (i ? "-" : "") + std::to_string(P[i]);
  }
  return S;
}

}  // namespace

// Starts at index 1 because Args[0] is the command's own name. Err is overwritten here, not
// appended to, and carries no program prefix; Results_Main adds that. On false, Pos and O keep
// what was parsed up to the error.
bool Parse_Results_Args(const std::vector<std::string>& Args, std::vector<std::string>* Pos, Results_Options* O,
                        std::string* Err) {
  struct Opt {
    const char* Name;
    std::string* Slot;  // null: a flag
  };
  // Each slot points into O, so a match stores its value directly, and an option given twice keeps
  // the last value. A new option with a value needs only a row here, but a second flag would also
  // need its own handling below, where a null slot means Json.
  const Opt Opts[] = {{"--db", &O->Db},         {"--program", &O->Program}, {"--station", &O->Station},
                      {"--verdict", &O->Verdict}, {"--since", &O->Since},     {"--until", &O->Until},
                      {"-o", &O->Out},          {"--today", &O->Today},     {"--json", nullptr}};
  for (std::size_t i = 1; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    const Opt* Found = nullptr;
    for (const Opt& P : Opts)
      if (A == P.Name) Found = &P;
    if (!Found) {
      // A lone "-" is taken as a positional argument, not as an option.
      if (A.size() > 1 && A[0] == '-') {
        *Err = "results: unknown filter or option " + A +
               " (filters: --program, --station, --since, --until, --verdict; options: --db, --json, -o)";
        return false;
      }
      Pos->push_back(A);
      continue;
    }
    if (!Found->Slot) {
      O->Json = true;
      continue;
    }
    // An empty value is refused because an empty field means "not given" to the code that reads
    // the options.
    if (i + 1 >= Args.size() || Args[i + 1].empty()) {
      *Err = "results: " + A + " needs a value";
      return false;
    }
    *Found->Slot = Args[++i];
  }
  return true;
}

int Results_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err) {
  std::vector<std::string> Pos;
  Results_Options O;
  std::string Why;
  if (!Parse_Results_Args(Args, &Pos, &O, &Why)) {
    *Err += "ictool: " + Why + "\n";
    return 1;
  }
  if (!O.Today.empty()) {
    std::time_t T;
    if (!plat::Parse_Date(O.Today.c_str(), &T)) {
      *Err += "ictool: bad date " + O.Today + " (YYYY-MM-DD)\n";
      return 1;
    }
    // Must come before the command runs, because the html branch asks plat::Now() for the report's
    // time.
    plat::Set_Fixed_Time(T);
  }
  return Results_Command(Pos, O, Out, Err);
}

int Results_Command(const std::vector<std::string>& Pos, const Results_Options& O, std::string* Out,
                    std::string* Err) {
  static const char* const Usage =
      "usage: ictool results [--db URL] list|steps|pareto|yield|export|html [--json] [-o FILE]\n"
      "       filters: --program FILE --station NAME --since TIME --until TIME --verdict PASS|FAIL|ABORT\n";
  const std::string Cmd = Pos.empty() ? "" : Pos[0];
  const bool Known = Cmd == "list" || Cmd == "steps" || Cmd == "pareto" || Cmd == "yield" || Cmd == "export" ||
                     Cmd == "html";
  // Exactly one positional argument is accepted. An unknown name gets its own message before the
  // usage; a missing name or a surplus argument gets the usage alone.
  if (!Known || Pos.size() != 1) {
    if (!Cmd.empty() && !Known) *Err += "ictool: results has no command " + Cmd + "\n";
    *Err += Usage;
    return 1;
  }
  // Checked ahead of the query so that a missing file name costs no database access.
  if (Cmd == "html" && O.Out.empty()) {
    *Err += "ictool: results html needs -o REPORT.html\n";
    return 1;
  }
  results::Filter F;
  if (!Make_Filter(O, &F, Err)) return 1;
  // The order is --db, then the settings, then the default. The settings are loaded only without
  // --db, so an unreadable settings file cannot stop a run that names its database.
  std::string Url = O.Db;
  if (Url.empty()) {
    results::Settings S;
    std::string Why;
    if (!results::Load_Settings(results::Settings_File(), &S, &Why)) {
      *Err += "ictool: " + Why + "\n";
      return 2;
    }
    Url = S.Db.empty() ? results::Default_Db() : S.Db;
  }
  std::string Why;
  auto Db = results::Open_Store(Url, true, &Why);
  if (!Db) {
    *Err += "ictool: results database " + Url + ": " + Why + "\n";
    return 2;
  }
  // The whole selection is held in memory, as the statistics below are computed over all of it at
  // once.
  std::vector<results::Board_Record> R;
  if (!Db->Query(F, &R, &Why)) {
    *Err += "ictool: results database " + Url + ": " + Why + "\n";
    return 2;
  }

  std::string& T = *Out;
  if (Cmd == "list") {
    if (O.Json) {
      T += "{\"records\":[";
      for (std::size_t i = 0; i < R.size(); ++i) T += (i ? ",\n" : "\n") + Record_Json(R[i], false);
      T += "]}\n";
    } else {
      for (const auto& B : R) {
        // Gathers every failure of the board into one blank-separated column, for example
        // "R12:HIGH shorts:1-2 3-4". The column is left out when nothing failed.
        std::string Failed;
        for (const auto& S : B.Failed) Failed += (Failed.empty() ? "" : " ") + S.Part_No + ":" + Err_Text(S.Err);
        if (!B.Shorts.empty()) Failed += (Failed.empty() ? "" : " ") + std::string("shorts:") + Pins_Text(B.Shorts);
        if (!B.Opens.empty()) Failed += (Failed.empty() ? "" : " ") + std::string("opens:") + Pins_Text(B.Opens);
        T += results::Time_Text(B.Time) + "  " + B.Station + "  " + B.Program + "  " + B.Board + "  group " +
             std::to_string(B.Group) + "  " + (B.Serial.empty() ? "-" : B.Serial) + "  " + B.Verdict +
             (Failed.empty() ? "" : "  " + Failed) + "\n";
      }
    }
  } else if (Cmd == "steps") {
    const auto St = results::Steps_Of(R);
    if (O.Json) {
      T += "{\"steps\":[";
      for (std::size_t i = 0; i < St.size(); ++i) {
        const auto& S = St[i];
        // A mean needs one reading and a deviation two, so with fewer they are null.
        T += std::string(i ? "," : "") + "\n{\"step\":" + std::to_string(S.Step) + ",\"part_no\":" + Js(S.Part_No) +
             ",\"type\":" + Js(S.Type) + ",\"unit\":" + Js(S.Unit) + ",\"count\":" + std::to_string(S.Count) +
             ",\"mean\":" + (S.Count ? Jn(S.Mean) : "null") + ",\"sd\":" + (S.Count > 1 ? Jn(S.Sd) : "null") +
             ",\"lo\":" + (S.Has_Lo ? Jn(S.Lo) : "null") + ",\"hi\":" + (S.Has_Hi ? Jn(S.Hi) : "null") +
             ",\"cp\":" + (S.Has_Cp ? Jn(S.Cp) : "null") + ",\"cpk\":" + (S.Has_Cpk ? Jn(S.Cpk) : "null") + "}";
      }
      T += "]}\n";
    } else {
      T += "step part      type count        mean          sd      cp     cpk\n";
      for (const auto& S : St) {
        char L[160];
        // The strings from Fixed are temporaries that live until this statement ends, so their
        // c_str() pointers are valid only inside the call. Storing those pointers first would
        // leave them dangling.
        std::snprintf(L, sizeof L, "%4d %-9s %-4s %5d %11.4g %11.4g %7s %7s\n", S.Step, S.Part_No.c_str(),
                      S.Type.c_str(), S.Count, S.Mean, S.Sd, S.Has_Cp ? Fixed("%.2f", S.Cp).c_str() : "-",
                      S.Has_Cpk ? Fixed("%.2f", S.Cpk).c_str() : "-");
        T += L;
      }
    }
  } else if (Cmd == "pareto") {
    const auto P = results::Pareto_Of(R);
    if (O.Json) {
      T += "{\"pareto\":[";
      for (std::size_t i = 0; i < P.size(); ++i)
        T += std::string(i ? "," : "") + "{\"part_no\":" + Js(P[i].Part_No) + ",\"step\":" + std::to_string(P[i].Step) +
             ",\"count\":" + std::to_string(P[i].Count) + ",\"high\":" + std::to_string(P[i].High) +
             ",\"low\":" + std::to_string(P[i].Low) + "}";
      // Open/short failures are not among the part entries; they come from a separate count over
      // the same records.
      T += "],\"os_failures\":" + std::to_string(results::Os_Failures(R)) + ",\"records\":" +
           std::to_string(R.size()) + "}\n";
    } else {
      for (const auto& E : P)
        T += E.Part_No + "  step " + std::to_string(E.Step) + "  " + std::to_string(E.Count) + " (high " +
             std::to_string(E.High) + ", low " + std::to_string(E.Low) + ")\n";
      T += "open/short failures: " + std::to_string(results::Os_Failures(R)) + "\n";
    }
  } else if (Cmd == "yield") {
    const auto Y = results::Yield_Of(R);
    if (O.Json) {
      // Yields are written as fractions here, while the text form multiplies them by 100: 0.975
      // appears there as "97.50 %".
      T += "{\"records\":" + std::to_string(Y.Records) + ",\"passed\":" + std::to_string(Y.Passed) +
           ",\"failed\":" + std::to_string(Y.Failed) + ",\"aborted\":" + std::to_string(Y.Aborted) +
           ",\"boards\":" + std::to_string(Y.Boards) + ",\"first_pass\":" + std::to_string(Y.First_Pass) +
           ",\"final_pass\":" + std::to_string(Y.Final_Pass) + ",\"first_pass_yield\":" + Jn(Y.First_Pass_Yield) +
           ",\"final_yield\":" + Jn(Y.Final_Yield) + "}\n";
    } else {
      T += "records " + std::to_string(Y.Records) + " (pass " + std::to_string(Y.Passed) + ", fail " +
           std::to_string(Y.Failed) + ", abort " + std::to_string(Y.Aborted) + ")\nboards " +
           std::to_string(Y.Boards) + "\nfirst-pass yield " + Fixed("%.2f", 100 * Y.First_Pass_Yield) +
           " %\nfinal yield " + Fixed("%.2f", 100 * Y.Final_Yield) + " %\n";
    }
  } else if (Cmd == "export") {
    if (O.Json) {
      T += "{\"records\":[";
      for (std::size_t i = 0; i < R.size(); ++i) T += (i ? ",\n" : "\n") + Record_Json(R[i], true);
      T += "]}\n";
    } else {
      // The column names must stay in step with the order in which the fields are joined below.
      T += "time,station,program,program_hash,board,group,serial,verdict,shorts,opens,failed_steps\n";
      for (const auto& B : R) {
        std::string Failed;
        for (const auto& S : B.Failed)
          Failed += (Failed.empty() ? "" : " ") + S.Part_No + ":" + Err_Text(S.Err) + ":" + Fixed("%.6g", S.Value);
        // Names, serials and the failed steps may contain commas or quotes and go through Csv. A
        // failed step carries its value here, as in "R12:HIGH:1050".
        T += results::Time_Text(B.Time) + "," + Csv(B.Station) + "," + Csv(B.Program) + "," + B.Program_Hash + "," +
             Csv(B.Board) + "," + std::to_string(B.Group) + "," + Csv(B.Serial) + "," + B.Verdict + "," +
             Pins_Text(B.Shorts) + "," + Pins_Text(B.Opens) + "," + Csv(Failed) + "\n";
      }
    }
  } else {  // html
    // This branch ignores --json and adds nothing to Out.
    const std::string Page = results::Html_Report(R, "Test results", plat::Now());
    // A nonzero return is treated as an errno value, hence strerror.
    if (const int E = plat::Replace_File(O.Out.c_str(), Page.data(), Page.size())) {
      *Err += "ictool: " + O.Out + ": " + std::strerror(E) + "\n";
      return 2;
    }
  }
  return 0;
}
