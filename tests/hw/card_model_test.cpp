// The card model as a whole: repeatable runs, seeds, and boards it cannot
// solve or that make no sense.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/rlc.h"
#include "hw/switch_matrix.h"
#include "hw_fixture.h"
#include "meas/ranges.h"
#include "platform/state.h"

using namespace hw_test;

namespace {

// One start-up and a few readings on a small board: the readings and a
// digest of the port trace.
struct Outcome {
  std::vector<float> Readings;
  uint64_t Digest = 0;
};

Outcome Run_Once(uint64_t Seed) {
  plat::Reset_All_State();
  sim::Tester T;
  T.Card()->Set_Seed(Seed);
  sim::Board B;
  std::string Err;
  EXPECT_TRUE(sim::Parse_Board("* rc\n.points 4\nR1 1 2 4.7k\nC1 3 4 100n\n.end\n", &B, &Err)) << Err;
  T.Set_Board(B);
  auto& Tr = T.Start_Trace();
  T.Install();
  EXPECT_EQ(Init_Hard(1, 0), 0);
  Dischg_Off();
  Outcome R;
  for (int Pins : {1, 3}) {
    Set_SW(SW_S, 0x8000, Pins);
    Set_SW(SW_I, 0x8000, Pins + 1);
    H_ATTR A{};
    SH_SYNC Adc;
    if (Pins == 1) {
      R_To_Mode_Range(4700, &A, 0);
      int D = 0;
      R.Readings.push_back(Rd_R_Value(&Adc, A, &D));
    } else {
      C_To_Mode_Range(1e-7f, &A, T_C);
      R.Readings.push_back(Rd_C_Value(&Adc, A));
    }
    Reset_SW(0);
  }
  for (const auto& A : Tr.Log()) R.Digest = R.Digest * 1000003u + (A.Port * 65536u + A.Value) * 2u + A.Write;
  T.Uninstall();
  return R;
}

TEST(Card_Model, Same_Seed_Same_Trace_And_Readings_Other_Seed_Other_Noise) {
  Outcome A = Run_Once(7), B = Run_Once(7), C = Run_Once(8);
  EXPECT_EQ(A.Digest, B.Digest);
  EXPECT_EQ(A.Readings, B.Readings);
  EXPECT_NE(A.Digest, C.Digest);
  for (std::size_t I = 0; I < A.Readings.size(); ++I) EXPECT_NEAR(A.Readings[I] / C.Readings[I], 1, 0.01);
}

// The same run in a fresh process (the test binary started again, with its
// own address layout) gives the same trace and readings.
TEST(Card_Model, Same_Run_In_Another_Process_Is_Bit_Identical) {
  if (const char* Out = std::getenv("TEV_CARD_RUN_OUT")) {  // the second process
    Outcome C = Run_Once(11);
    FILE* F = std::fopen(Out, "wb");
    ASSERT_NE(F, nullptr);
    std::fwrite(&C.Digest, sizeof C.Digest, 1, F);
    std::fwrite(C.Readings.data(), sizeof(float), C.Readings.size(), F);
    std::fclose(F);
    return;
  }
  const std::string Out = std::filesystem::current_path().string() + "/run.bin";
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    setenv("TEV_CARD_RUN_OUT", Out.c_str(), 1);
    execl("/proc/self/exe", "test_hw", "--gtest_filter=Card_Model.Same_Run_In_Another_Process_Is_Bit_Identical",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  Outcome Other;
  FILE* F = std::fopen(Out.c_str(), "rb");
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(std::fread(&Other.Digest, sizeof Other.Digest, 1, F), 1u);
  float V;
  while (std::fread(&V, sizeof V, 1, F) == 1) Other.Readings.push_back(V);
  std::fclose(F);
  Outcome Here = Run_Once(11);
  EXPECT_EQ(Here.Digest, Other.Digest);
  EXPECT_EQ(Here.Readings, Other.Readings);
  EXPECT_EQ(Other.Readings.size(), 2u);
}

class Bad_Board_Test : public Hw_Test {};

TEST_F(Bad_Board_Test, Odd_Boards_Read_Finite_Values) {
  // Parts on one net, nets with no path anywhere, a zero-valued capacitor,
  // a diode model that is not in the file (the default diode).
  const char* Boards[] = {
      "R1 1 1 1k\nR2 1 2 1k",
      "R1 5 6 1k\nC1 1 7 1u\nR2 2 8 10meg",
      "C1 1 2 0\nR1 1 2 2.2k",
      "D1 1 2 nomodel\nR1 1 2 100k",
  };
  for (const char* Text : Boards) {
    sim::Board B;
    std::string Err;
    if (!sim::Parse_Board(std::string("* odd\n.points 8\n") + Text + "\n.end\n", &B, &Err)) {
      EXPECT_NE(Err.find("line"), std::string::npos) << Err;
      continue;
    }
    T_.Set_Board(B);
    Calibrate();
    Dischg_Off();
    Set_SW(SW_S, 0x8000, 1);
    Set_SW(SW_I, 0x8000, 2);
    H_ATTR A{};
    R_To_Mode_Range(1000, &A, 0);
    SH_SYNC Adc;
    int D = 0;
    float R = Rd_R_Value(&Adc, A, &D);
    EXPECT_TRUE(std::isfinite(R)) << Text;
    EXPECT_EQ(T_.Card()->Failed_Solves(), 0) << Text;
  }
}

}  // namespace
