// A fresh simulated tester per test, installed as the port backend with a
// trace of every access, and helpers that read tester-bus cycles off the trace.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "hw/ict_bus.h"
#include "hw/start_up.h"
#include "platform/port_trace.h"
#include "sim/tester.h"
#include "support/test_env.h"

namespace hw_test {

// The board-file line of an ideal fixture (no wire, nail or wiring
// capacitance), for tests of the measuring arithmetic.
inline constexpr const char* Ideal_Fixture = ".fixture RNAIL=0 RWIRE=0 SPREAD=0 CWIRE=0 CADJ=0 CFAR=0\n";

struct Bus_Cycle {
  int Reg;       // 0x00-0x3F
  bool Write;
  bool Data;     // a data word was written for this cycle
  uint16_t Word; // the data word (write cycles)
};

// The tester-bus cycles in a trace of the first I/O card at Ports.
inline std::vector<Bus_Cycle> Cycles(const std::vector<plat::Port_Access>& Log, const sim::Io_Ports& P) {
  std::vector<Bus_Cycle> R;
  int Addr = 0xFF;
  bool Have_Data = false;
  uint16_t Data = 0;
  for (const auto& A : Log) {
    if (!A.Write) continue;
    if (A.Port == P.Data_L && A.Width == 16) {
      Have_Data = true;
      Data = A.Value;
    } else if (A.Port == P.Ctrl) {
      Addr = A.Value;
    } else if (A.Port == P.Bus_Ctrl && A.Value == 0x0E) {
      bool W = Addr & 0x40;
      R.push_back({Addr & 0x3F, W, W && Have_Data, W && Have_Data ? Data : uint16_t(0)});
      if (W) Have_Data = false;
    }
  }
  return R;
}

inline std::vector<Bus_Cycle> Writes_To(const std::vector<Bus_Cycle>& C, int Reg) {
  std::vector<Bus_Cycle> R;
  for (const auto& X : C)
    if (X.Write && X.Reg == Reg) R.push_back(X);
  return R;
}

class Hw_Test : public ::testing::Test {
 protected:
  explicit Hw_Test(sim::Tester_Config C = {}) : T_(C) {
    Tr_ = &T_.Start_Trace();
    T_.Install();
  }
  // Detects the cards as start-up does (ports, flags), then clears the trace.
  // Detects the cards as start-up does, on a card whose converter check
  // fails, so that start-up takes its quick path: the matrix reset, nominal
  // tables, no calibration. Then clears the trace.
  void Detect() {
    double Offset = 0;
    if (T_.Card()) {
      Offset = T_.Card()->Errors().Adc_Offset;
      T_.Card()->Errors().Adc_Offset = 1000;
    }
    int Err = Init_Hard(1, 0);
    if (T_.Card()) T_.Card()->Errors().Adc_Offset = Offset;
    ASSERT_EQ(Err, T_.Card() ? 1 : Err);
    Tr_->Clear();
  }
  // The whole start-up with the calibration (its accesses are not kept).
  void Calibrate() {
    Tr_->Set_Memory_Limit(0);
    int Err = Init_Hard(1, 0);
    Tr_->Set_Memory_Limit(SIZE_MAX);
    ASSERT_EQ(Err, 0);
    T_.Close_Fixture();  // start-up releases the press: the board back on the nails
    Tr_->Clear();
  }
  std::vector<Bus_Cycle> Cycles() const {
    int Set = T_.Config().Io_Set < 0 ? 2 : T_.Config().Io_Set;
    return hw_test::Cycles(Tr_->Log(), sim::Io_Address_Sets[Set]);
  }
  sim::Tester T_;
  plat::Port_Trace* Tr_;
};

}  // namespace hw_test
