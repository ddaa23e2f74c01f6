// The simulated port bus: scheduled events at the accesses, polled waits.
#include "sim/port_bus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/port_io.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "sim/tester.h"

namespace {

using plat::Ps_Per_Ms;
using plat::Ps_Per_Us;
using plat::VTime;

constexpr uint16_t Free_Port = 0x3F0;  // no card claims it

struct Ran {
  char Id;
  VTime At;
};

// Reads the free port once a microsecond (its cost) until Until.
void Access_Until(VTime Until) {
  while (plat::V_Now() < Until) plat::Inp_Once(Free_Port);
}

// Every event runs at the first access at or after its time, never before:
// one scheduled ahead of the earliest known, one scheduled by another event,
// one scheduled after the tester ran the due events outside an access.
TEST(Port_Bus, Events_Run_At_The_First_Access_At_Or_After_Their_Time) {
  plat::Reset_All_State();
  sim::Tester T;
  T.Install();
  std::vector<Ran> Log;
  auto Note = [&Log](char Id) { return [&Log, Id] { Log.push_back({Id, plat::V_Now()}); }; };
  T.At(20 * Ps_Per_Us, Note('c'));
  plat::Inp_Once(Free_Port);
  T.At(5 * Ps_Per_Us, [&T, &Log, Note] {
    Log.push_back({'a', plat::V_Now()});
    T.At(plat::V_Now() + 2 * Ps_Per_Us, Note('b'));
  });
  Access_Until(30 * Ps_Per_Us);
  T.At(35 * Ps_Per_Us, Note('d'));
  plat::V_Advance(6 * Ps_Per_Us);  // no access in between
  T.Panel(0);                      // runs 'd' now, at 36 us
  T.At(50 * Ps_Per_Us, Note('e'));
  Access_Until(60 * Ps_Per_Us);
  T.Uninstall();
  const Ran Want[] = {{'a', 5 * Ps_Per_Us}, {'b', 7 * Ps_Per_Us}, {'c', 20 * Ps_Per_Us},
                      {'d', 36 * Ps_Per_Us}, {'e', 50 * Ps_Per_Us}};
  ASSERT_EQ(Log.size(), std::size(Want));
  for (std::size_t I = 0; I < Log.size(); ++I) {
    SCOPED_TRACE(std::string(1, Want[I].Id));
    EXPECT_EQ(Log[I].Id, Want[I].Id);
    EXPECT_EQ(Log[I].At, Want[I].At);
  }
}

// A read-only polling loop on a steady input moves time on to the next
// event or BIOS tick edge, whichever comes first, once the loop is seen (its
// reads repeated Loop_Repeats times); single reads never do.
TEST(Port_Bus, A_Polling_Loop_Skips_To_The_Next_Event_Or_Tick_Edge) {
  struct Case {
    const char* Name;
    VTime Event;  // 0: none
    bool Once;    // single reads instead of a loop
  };
  const Case Cases[] = {{"event first", 10 * Ps_Per_Ms, false},
                        {"tick edge first", 80 * Ps_Per_Ms, false},
                        {"no event", 0, false},
                        {"single reads", 10 * Ps_Per_Ms, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    plat::Reset_All_State();
    sim::Tester T;
    T.Install();
    bool Ran_Event = false;
    if (C.Event) T.At(C.Event, [&Ran_Event] { Ran_Event = true; });
    const int Reads = sim::Port_Bus::Loop_Repeats + 1;
    for (int I = 0; I < Reads; ++I) {
      if (C.Once)
        plat::Inp_Once(Free_Port);
      else
        plat::Inp(Free_Port);
    }
    const VTime After_Loop = plat::V_Now();
    EXPECT_FALSE(Ran_Event);
    plat::Inp_Once(Free_Port);  // the next look
    T.Uninstall();
    const VTime Edge = plat::Next_Tick_Edge(0);
    const VTime Target = C.Once ? static_cast<VTime>(Reads) * Ps_Per_Us : C.Event && C.Event < Edge ? C.Event : Edge;
    EXPECT_EQ(After_Loop, Target);
    EXPECT_EQ(Ran_Event, C.Event != 0 && C.Event <= Target);
  }
}

}  // namespace
