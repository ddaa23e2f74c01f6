/*
 * Builds the whole report page as one string, front to back: summary, daily yield chart, chart of
 * failing parts, capability table. The figures are computed from the same records by the
 * statistics functions, and the code here only scales and formats them. Texts taken from the
 * records pass through Html before they enter the markup, and any new text column must do the
 * same.
 */
#include "results/html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "results/json_out.h"
#include "results/stats.h"

namespace results {

namespace {

// F must hold exactly one conversion for a double; a result longer than 63 characters is cut.
std::string Fmt(const char* F, double V) {
  char B[64];
  std::snprintf(B, sizeof B, F, V);
  return B;
}

// Takes a fraction, not a percentage: 0.953 gives 95.3%.
std::string Pct(double F) { return Fmt("%.1f%%", 100 * F); }

// Bars of the yield of each day, 0-100 %.
std::string Yield_Chart(const std::vector<Day_Yield>& Days) {
  const int W = 720, H = 260, L = 50, B = 40, T = 20;
  // At least one slot, so that an empty list doesn't divide by zero; the chart then shows only its
  // grid.
  const int N = std::max<int>(1, static_cast<int>(Days.size()));
  const double Slot = static_cast<double>(W - L - 10) / N;
  std::string S = "<svg id=\"yield-chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(W) +
                  "\" height=\"" + std::to_string(H) + "\" role=\"img\" aria-label=\"Yield per day\">";
  for (int P = 0; P <= 100; P += 25) {
    // SVG's y axis points down, hence 1 - P / 100. The plot is 200 pixels high, so 100% lies at y
    // 20, 75% at 70 and 0% at 220.
    const double Y = T + (H - T - B) * (1 - P / 100.0);
    S += "<line x1=\"" + std::to_string(L) + "\" x2=\"" + std::to_string(W - 10) + "\" y1=\"" + Fmt("%.1f", Y) +
         "\" y2=\"" + Fmt("%.1f", Y) + "\" stroke=\"#ccc\"/><text x=\"" + std::to_string(L - 6) + "\" y=\"" +
         Fmt("%.1f", Y + 4) + "\" text-anchor=\"end\" font-size=\"11\">" + std::to_string(P) + "%</text>";
  }
  for (std::size_t i = 0; i < Days.size(); ++i) {
    const Day_Yield& D = Days[i];
    const double F = D.Records ? static_cast<double>(D.Passed) / D.Records : 0;
    // A bar fills the middle 70% of its slot with 15% free on either side. Ten days give slots of
    // 66 pixels, and the first bar starts at 59.9.
    const double Bh = (H - T - B) * F, X = L + Slot * static_cast<double>(i) + Slot * 0.15;
    S += "<rect class=\"bar\" x=\"" + Fmt("%.1f", X) + "\" y=\"" + Fmt("%.1f", H - B - Bh) + "\" width=\"" +
         Fmt("%.1f", Slot * 0.7) + "\" height=\"" + Fmt("%.1f", Bh) + "\" fill=\"" + YIELD_BAR_COLOUR +
         "\"><title>" + Html(D.Day) + ": " + Pct(F) + " of " + std::to_string(D.Records) + "</title></rect>";
    // The label leaves out the first five characters of the day to fit under the bar. A day
    // shorter than that would make substr throw.
    S += "<text x=\"" + Fmt("%.1f", X + Slot * 0.35) + "\" y=\"" + std::to_string(H - B + 14) +
         "\" text-anchor=\"middle\" font-size=\"10\">" + Html(D.Day.substr(5)) + "</text>";
  }
  return S + "</svg>";
}

// Horizontal bars of the failing parts, most first (at most 20).
std::string Pareto_Chart(const std::vector<Pareto_Entry>& P) {
  const std::size_t N = std::min<std::size_t>(P.size(), 20);
  const int W = 720, Row = 22, L = 110;
  // Counts at least one row, which leaves room for the message shown when nothing failed.
  const int H = static_cast<int>(std::max<std::size_t>(N, 1)) * Row + 20;
  // The first entry serves as the maximum, so the list must arrive sorted by falling count;
  // otherwise bars would run past the chart.
  const int Max = N ? P[0].Count : 1;
  std::string S = "<svg id=\"pareto-chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(W) +
                  "\" height=\"" + std::to_string(H) + "\" role=\"img\" aria-label=\"Failing parts\">";
  if (!N) S += "<text x=\"10\" y=\"20\" font-size=\"13\">No failing parts.</text>";
  for (std::size_t i = 0; i < N; ++i) {
    // The longest bar is 550 pixels, and the 60 kept free on the right hold its count. With a
    // maximum of 20, a count of 5 gives 137.5.
    const double Bw = (W - L - 60) * static_cast<double>(P[i].Count) / Max;
    const int Y = 10 + static_cast<int>(i) * Row;
    S += "<text x=\"" + std::to_string(L - 6) + "\" y=\"" + std::to_string(Y + 15) +
         "\" text-anchor=\"end\" font-size=\"12\">" + Html(P[i].Part_No) + "</text>";
    S += "<rect class=\"bar\" x=\"" + std::to_string(L) + "\" y=\"" + std::to_string(Y + 2) + "\" width=\"" +
         Fmt("%.1f", Bw) + "\" height=\"" + std::to_string(Row - 6) + "\" fill=\"" + PARETO_BAR_COLOUR + "\"/>";
    S += "<text x=\"" + Fmt("%.1f", L + Bw + 5) + "\" y=\"" + std::to_string(Y + 15) + "\" font-size=\"12\">" +
         std::to_string(P[i].Count) + "</text>";
  }
  return S + "</svg>";
}

// A missing value becomes a dash, which keeps it apart from a measured 0.
std::string Num_Cell(bool Has, double V, const char* F = "%.4g") { return Has ? Fmt(F, V) : "&ndash;"; }

}  // namespace

std::string Html_Report(const std::vector<Board_Record>& R, const std::string& Title, std::time_t Made) {
  const Yield Y = Yield_Of(R);
  std::string H =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + Html(Title) +
      "</title><style>body{font-family:sans-serif;margin:20px;color:#222}h1{font-size:20px}h2{font-size:16px;"
      "margin-top:24px}table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}"
      "th{background:#eee}td.l,th.l{text-align:left}td.low{background:#f8d0d0}td.ok{background:#d4f0d4}"
      "</style></head><body>\n<h1>" + Html(Title) + "</h1>\n<p>Made " + Html(Time_Text(Made)) + " from " +
      std::to_string(Y.Records) + " records of " + std::to_string(Y.Boards) + " boards: first-pass yield " +
      Pct(Y.First_Pass_Yield) + ", final yield " + Pct(Y.Final_Yield) + "; " + std::to_string(Y.Failed) +
      " failed, " + std::to_string(Y.Aborted) + " aborted.</p>\n";
  H += "<h2>Yield per day</h2>\n" + Yield_Chart(Yield_By_Day(R)) + "\n";
  const auto P = Pareto_Of(R);
  H += "<h2>Failing parts</h2>\n" + Pareto_Chart(P) + "\n<p>Open/short failures: " +
       std::to_string(Os_Failures(R)) + ".</p>\n";
  H += "<h2>Process capability</h2>\n<table id=\"cpk-table\"><tr><th>Step</th><th class=\"l\">Part</th>"
       "<th class=\"l\">Type</th><th>Count</th><th>Mean</th><th>SD</th><th>Low limit</th><th>High limit</th>"
       "<th>Cp</th><th>Cpk</th></tr>\n";
  for (const Step_Stats& S : Steps_Of(R)) {
    // Steps without a Cpk get no colour. The comparison uses the unrounded value, so 1.329 is
    // marked low although its cell reads 1.33, while exactly 1.33 counts as ok.
    const char* Cls = !S.Has_Cpk ? "" : S.Cpk < 1.33 ? " class=\"low\"" : " class=\"ok\"";
    // A mean needs one reading and a standard deviation two, so a step read once shows a dash for
    // its SD.
    H += "<tr><td>" + std::to_string(S.Step) + "</td><td class=\"l\">" + Html(S.Part_No) + "</td><td class=\"l\">" +
         Html(S.Type) + "</td><td>" + std::to_string(S.Count) + "</td><td>" + Num_Cell(S.Count > 0, S.Mean) +
         " " + Html(S.Unit) + "</td><td>" + Num_Cell(S.Count > 1, S.Sd) + "</td><td>" +
         Num_Cell(S.Has_Lo, S.Lo) + "</td><td>" + Num_Cell(S.Has_Hi, S.Hi) + "</td><td>" +
         Num_Cell(S.Has_Cp, S.Cp, "%.2f") + "</td><td" + Cls + ">" + Num_Cell(S.Has_Cpk, S.Cpk, "%.2f") +
         "</td></tr>\n";
  }
  H += "</table>\n</body></html>\n";
  return H;
}

}  // namespace results
