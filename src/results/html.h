// The results report: one self-contained HTML page (no scripts, no network;
// the charts are inline SVG) with the yield over time, the Pareto of the
// failing parts and the table of process capability per step.
#pragma once
#include <string>
#include <vector>

#include "results/record.h"

namespace results {

// The colours of the charts' bars (the report's tests look for them).
constexpr const char* YIELD_BAR_COLOUR = "#1f77b4";
constexpr const char* PARETO_BAR_COLOUR = "#d62728";

std::string Html_Report(const std::vector<Board_Record>& R, const std::string& Title, std::time_t Made);

}  // namespace results
