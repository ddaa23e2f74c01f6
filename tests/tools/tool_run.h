// One ictool command run in this process as a fresh run of the tool would
// (all state reset, on the tests' date), with its JSON output parsed.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ictool/commands.h"
#include "json_read.h"
#include "platform/state.h"
#include "support/test_env.h"

namespace tool_test {

struct Tool_Run {
  int Rc;
  std::string Out, Err;
  json_read::Value J;
};

inline Tool_Run Ictool(std::vector<std::string> Args) {
  Args.push_back("--today");
  Args.push_back(tev_test::TEST_DATE);
  plat::Reset_All_State();
  Tool_Run R;
  R.Rc = Ictool_Main(Args, &R.Out, &R.Err);
  if (!R.Out.empty()) {
    EXPECT_TRUE(json_read::Parse(R.Out, &R.J)) << R.Out;
  }
  return R;
}

}  // namespace tool_test
