// ictool learn with component learning: standards of 0 learnt from the
// board, guards found, every step reported, the steps still failing named
// with exit 1, --os-only and --stray.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ictool/commands.h"
#include "json_read.h"
#include "model/program.h"
#include "model/ranges.h"
#include "model/step_file.h"
#include "platform/state.h"
#include "small_board.h"
#include "tool_run.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using json_read::Value;

using tool_test::Ictool;
using tool_test::Tool_Run;

std::string Here(const std::string& Name) { return fs::current_path().string() + "/" + Name; }

// Searches only the first Setup.Brd.Steps entries. An unknown name records a test failure and
// returns step 0, so callers can use the result without a null check.
S_DATA* Named(const char* Name) {
  for (int N = 0; N < ::Setup.Brd.Steps; ++N)
    if (std::string(Step_Head[N]->Part_No) == Name) return Step_Head[N];
  ADD_FAILURE() << Name;
  return Step_Head[0];
}

// The tools' test program changed by Edit, saved as Name; its path.
std::string Variant(const std::string& Name, const std::function<void()>& Edit) {
  // The order matters: Edit changes the global step tables, so it has to run after the load has
  // filled them and before the save writes them out.
  plat::Reset_All_State();
  EXPECT_EQ(Load_Program(small_board::Program_File().c_str(), false), 1);
  Edit();
  EXPECT_EQ(Save_File(Here(Name).c_str()), 1);
  return Here(Name);
}

// The pointer leads into J, so J must outlive it. When the part is missing, the first step stands
// in after the failure is recorded, or the shared null value if there are no steps, so the caller
// can still dereference.
const Value* Step_Of(const Value& J, const std::string& Part) {
  for (const Value& S : J["steps"].A)
    if (S["part_no"].S == Part) return &S;
  ADD_FAILURE() << Part;
  return &J["steps"][0];
}

TEST(Ictool_Learn, Standards_Of_0_And_Missing_Guards_Are_Learnt_And_Every_Step_Reported) {
  const std::string P = Variant("ZERO.ICT", [] {
    // These standards are cleared so that learn has to fill them. The steps left out, such as D1
    // and Q1, keep what the program file gives them.
    for (const char* N : {"R1", "R2", "C1", "L1", "R9", "R10"}) Named(N)->Std.Val = 0;
    for (const char* N : {"R5", "R6", "R7"})
      for (auto& G : Named(N)->Guard) G = 0;
  });
  Tool_Run R = Ictool({"learn", "--board", small_board::Board_File(), P});
  ASSERT_EQ(R.Rc, 0) << R.Err << R.Out;
  EXPECT_TRUE(R.J["failed"].A.empty());
  // Asserted because an index past the end gives a null value. With too few steps the loop over 13
  // below would compare null with null and pass.
  ASSERT_EQ(R.J["steps"].Size(), 13u);
  for (const Value& S : R.J["steps"].A)
    for (const char* K : {"step", "part_no", "type_name", "pin1", "pin2", "guard", "std", "delay", "scale", "freq",
                          "amp", "mode", "mea", "err"})
      EXPECT_TRUE(S.Has(K)) << S["part_no"].S << " " << K;
  struct Want {
    const char* Part;
    double Value, Within;
  } const Wants[] = {{"R1", 1e3, 0.01}, {"R2", 4.7e3, 0.01}, {"C1", 1e-6, 0.03},
                     {"L1", 10e-3, 0.03}, {"R9", 100, 0.01}, {"R10", 2.2e3, 0.01}};
  // The ratio to the nominal value lets one relative margin serve microfarads and kilohms alike:
  // R1 may come out between 990 and 1010 ohm.
  for (const Want& W : Wants) EXPECT_NEAR((*Step_Of(R.J, W.Part))["std"].N / W.Value, 1, W.Within) << W.Part;
  // The triangle: each resistor guarded at the third point.
  const std::pair<const char*, int> Guard[] = {{"R5", 9}, {"R6", 8}, {"R7", 7}};
  for (auto [Part, Pin] : Guard) {
    // Comparing the whole list also catches a guard too many. R5 lies between points 7 and 8, so
    // the only corner left for it is 9.
    EXPECT_EQ((*Step_Of(R.J, Part))["guard"].Ints(), std::vector<int>{Pin}) << Part;
    EXPECT_EQ((*Step_Of(R.J, Part))["err"].Int(), 0) << Part;
  }
  // The file holds what was printed, and passes a test run.
  Tool_Run D = Ictool({"dump", P});
  ASSERT_EQ(D.Rc, 0);
  for (std::size_t I = 0; I < 13; ++I) {
    const Value& S = R.J["steps"][I];
    const Value& F = D.J["steps"][I];
    EXPECT_EQ(F["guard"].Ints(), S["guard"].Ints());
    EXPECT_EQ(F["pin1"].Int(), S["pin1"].Int());
    EXPECT_EQ(F["delay"].Int(), S["delay"].Int());
    // On a std that is not a plain number, N would be 0 on both sides and the comparison would
    // prove nothing, so such steps are passed over.
    if (S["std"].K == Value::Number) {
      EXPECT_EQ(F["std"].N, S["std"].N) << S["part_no"].S;
    }
  }
  // No fault is given here, so the learnt standards and guards have to judge the same board as
  // good.
  Tool_Run T = Ictool({"test", "--board", small_board::Board_File(), P});
  EXPECT_EQ(T.Rc, 0) << T.Out;
  EXPECT_EQ(T.J["verdict"].S, "PASS");
}

TEST(Ictool_Learn, Steps_That_Still_Fail_Are_Named_With_Exit_1) {
  // The empty edit keeps the given standards. R9 therefore stays at 100 ohm with 5 percent
  // tolerance, and a part of 150 ohm is far above its limit of 105.
  const std::string P = Variant("SMALL.ICT", [] {});
  Tool_Run R = Ictool({"learn", "--board", small_board::Board_File(), P, "--fault", "open:R1", "--fault",
                       "value:R9=150"});
  // Exit 1 here still comes with full JSON output and a saved file, unlike a run that stops on a
  // bad argument.
  ASSERT_EQ(R.Rc, 1) << R.Err << R.Out;
  EXPECT_EQ(R.J["failed"].A.size(), 2u);
  EXPECT_EQ(R.J["failed"][0].S, "R1");
  EXPECT_EQ(R.J["failed"][1].S, "R9");
  EXPECT_EQ((*Step_Of(R.J, "R1"))["err"].Int(), 1);
  EXPECT_EQ((*Step_Of(R.J, "R9"))["err"].Int(), 1);
  EXPECT_EQ((*Step_Of(R.J, "R9"))["std"].N, 100) << "a standard that was given stays";
  // Saved all the same.
  Tool_Run D = Ictool({"dump", P});
  ASSERT_EQ(D.Rc, 0);
  EXPECT_EQ(D.J["s_table"].Groups(), R.J["s_table"].Groups());
}

TEST(Ictool_Learn, Os_Only_Leaves_The_Steps_And_Stray_Reads_The_Open_Fixture) {
  // With the fixture open, the steps read its own wiring: 22 pF between
  // neighbouring points here.
  tev_test::Write_File(Here("STRAY.CIR"), "* stray\n.points 24\n.fixture CADJ=22p\n.end\n");
  const std::string P = Variant("STRAY.ICT", [] {
    S_DATA* C = Named("C1");
    // Only Act is changed. Std stays at 1 uF, and the check further down relies on that to show
    // that the standard was not touched.
    C->Act.Val = 4.7e-11f;  // a 47 pF part: takes part in stray learning
    // A zero standard is what component learning would fill in, so finding it still 0 afterwards
    // shows that --os-only skipped that part.
    Named("R1")->Std.Val = 0;
  });
  Tool_Run R = Ictool({"learn", "--board", Here("STRAY.CIR"), P, "--stray", "--os-only"});
  ASSERT_EQ(R.Rc, 0) << R.Err << R.Out;
  EXPECT_TRUE(R.J["failed"].A.empty());
  // C1 sits on points 5 and 6, which are neighbours, so the fixture alone gives it 22 pF; 19.8 to
  // 24.2 pF is accepted.
  EXPECT_NEAR((*Step_Of(R.J, "C1"))["stray"].N / 22e-12, 1, 0.1);
  EXPECT_EQ((*Step_Of(R.J, "R1"))["std"].N, 0) << "no component learning";
  EXPECT_NEAR((*Step_Of(R.J, "C1"))["std"].N, 1e-6, 1e-12);
  // Without --stray the value is as it was.
  Tool_Run N = Ictool({"learn", "--board", Here("STRAY.CIR"), small_board::Program_File(), "-o", Here("N.ICT"),
                       "--os-only"});
  // The input is the program in the source tree, so the result is sent to N.ICT in the working
  // directory.
  ASSERT_EQ(N.Rc, 0) << N.Err;
  EXPECT_EQ((*Step_Of(N.J, "C1"))["stray"].N, 0);
  // The option belongs to learn only.
  Tool_Run T = Ictool({"test", "--board", Here("STRAY.CIR"), P, "--stray"});
  EXPECT_EQ(T.Rc, 1);
  EXPECT_NE(T.Err.find("test takes no --stray"), std::string::npos) << T.Err;
}

}  // namespace
