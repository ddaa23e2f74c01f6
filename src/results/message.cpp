/*
 * Describes one board record as a JSON message and stores it as a file. Units_Tested_Message
 * assembles the text by joining finished JSON fragments, with Js quoting the texts from the
 * record, and Write_Message saves a text it is given. The file name is derived from the record, so
 * both calls must get the same one.
 */
#include "results/message.h"

#include <cstring>

#include "platform/dos_files.h"
#include "results/json_out.h"

namespace results {

namespace {

// Splits 32 characters into the usual 8-4-4-4-12 groups; an identifier of any other length is
// passed on unchanged.
std::string Guid(const std::string& Uid) {
  if (Uid.size() != 32) return Uid;
  return Uid.substr(0, 8) + "-" + Uid.substr(8, 4) + "-" + Uid.substr(12, 4) + "-" + Uid.substr(16, 4) + "-" +
         Uid.substr(20);
}

// Without colons and dashes the time can be part of a file name on systems that forbid colons, and
// of an identifier that uses dashes as separators.
std::string Compact_Time(std::time_t T) {
  std::string S = Time_Text(T);
  std::string O;
  for (char C : S)
    if (C != '-' && C != ':') O += C;
  return O;
}

// The quotes are part of the result, so it goes into the message without Js.
std::string Result_Of(bool Failed) { return Failed ? "\"Failed\"" : "\"Passed\""; }

std::string Measurement(const Step_Reading& S) {
  std::string M = "{\"MeasurementName\":" + Js(S.Part_No) + ",\"MeasuredValue\":{\"Value\":" + Jn(S.Value) +
                  ",\"ValueUnits\":" + Js(S.Unit) + ",\"ExpectedValue\":" + Jn(S.Std) +
                  ",\"ExpectedValueUnits\":" + Js(S.Unit);
  // A missing limit is left out altogether, so a reader doesn't take a placeholder for a real
  // bound.
  if (S.Has_Lo) M += ",\"MinimumAcceptableValue\":" + Jn(S.Lo);
  if (S.Has_Hi) M += ",\"MaximumAcceptableValue\":" + Jn(S.Hi);
  return M + "},\"Sequence\":" + std::to_string(S.Step) + ",\"Result\":" + Result_Of(S.Err != 0) +
         ",\"CRDs\":" + Js(S.Part_No) + "}";
}

}  // namespace

std::string Unit_Identifier(const Board_Record& R, int Groups) {
  // The group is added only when the board has several: serial A17, group 2 gives A17-2, but plain
  // A17 for a single group. Without a serial, station, time and group together stand in for it.
  if (!R.Serial.empty()) return Groups > 1 ? R.Serial + "-" + std::to_string(R.Group) : R.Serial;
  return R.Station + "-" + Compact_Time(R.Time) + "-" + std::to_string(R.Group);
}

std::string Units_Tested_Message(const Board_Record& R, int Groups, bool Os_Tested) {
  // Any verdict other than PASS and ABORT is reported as Failed.
  const std::string Overall = R.Verdict == "PASS" ? "Passed" : R.Verdict == "ABORT" ? "Aborted" : "Failed";
  std::string Tests;
  // Puts the comma before every entry but the first, so the array never ends in one.
  auto Add = [&](const std::string& T) { Tests += (Tests.empty() ? "" : ",") + T; };
  if (Os_Tested) {
    const bool Failed = !R.Shorts.empty() || !R.Opens.empty();
    std::string Symptoms;
    // One loop serves both lists, shorts first; each group of pins becomes one symptom, such as
    // "points shorted: 3 7". With both lists empty the test is still reported, as passed and
    // without symptoms.
    for (const auto& [Code, G] : {std::pair{"SHORT", &R.Shorts}, std::pair{"OPEN", &R.Opens}})
      for (const auto& Pins : *G) {
        std::string P;
        for (int Pin : Pins) P += (P.empty() ? "" : " ") + std::to_string(Pin);
        Symptoms += std::string(Symptoms.empty() ? "" : ",") + "{\"SymptomCode\":\"" + Code +
                    "\",\"Description\":" + Js(std::string(Code) == "SHORT" ? "points shorted: " + P : "points open: " + P) + "}";
      }
    Add("{\"TestName\":\"OPEN_SHORT\",\"Result\":" + Result_Of(Failed) + ",\"SymptomsFound\":[" + Symptoms +
        "],\"Shorts\":" + Groups_Json(R.Shorts) + ",\"Opens\":" + Groups_Json(R.Opens) + ",\"Measurements\":[]}");
  }
  // Every step read, or (without the readings) the failed ones.
  const std::vector<Step_Reading>& Steps = R.Readings.empty() ? R.Failed : R.Readings;
  for (const Step_Reading& S : Steps)
    Add("{\"TestName\":" + Js(S.Part_No) + ",\"Result\":" + Result_Of(S.Err != 0) + ",\"Measurements\":[" +
        Measurement(S) + "]}");
  return "{\"MessageName\":\"UnitsTested\",\"TransactionId\":" + Js(Guid(R.Uid)) +
         ",\"TestMethod\":\"Automated\",\"Tester\":{\"OperatorIdentifier\":" + Js(R.Station) +
         ",\"ActorType\":\"Machine\"},\"RecipeName\":" + Js(R.Program) + ",\"RecipeRevision\":" +
         Js(R.Program_Hash) + ",\"TestTime\":" + Js(Time_Text(R.Time)) + ",\"TestedUnits\":[{\"UnitIdentifier\":" +
         Js(Unit_Identifier(R, Groups)) + ",\"UnitPositionNumber\":" + std::to_string(R.Group) +
         ",\"OverallResult\":\"" + Overall + "\",\"Tests\":[" + Tests + "]}]}\n";
}

bool Write_Message(const std::string& Dir, const std::string& Text, const Board_Record& R, std::string* Name,
                   std::string* Err) {
  // The start of the identifier keeps records of the same second apart. Writing the same record
  // again gives the same name and so replaces its file.
  const std::string File = "UNITS-" + Compact_Time(R.Time) + "-" + R.Uid.substr(0, 12) + ".json";
  // An empty Dir leaves a bare file name, relative to the current directory.
  const std::string Path = (Dir.empty() || Dir.back() == '/' ? Dir : Dir + "/") + File;
  // A non-zero result is an error number for strerror. Err must not be null, while Name may be,
  // and Name is set only on success.
  if (const int E = plat::Replace_File(Path.c_str(), Text.data(), Text.size())) {
    *Err = Path + ": " + std::strerror(E);
    return false;
  }
  if (Name) *Name = Path;
  return true;
}

}  // namespace results
