#include "sim/fixture.h"

#include <cstdio>

#include "sim/tester.h"

namespace sim {

void Station::Move(bool Close, VTime Now) {
  if (Moving_ ? Target_ == Close : Closed_ == Close) return;
  Moving_ = true;
  Target_ = Close;
  unsigned Id = ++Motion_;
  Owner_->At(Now + Travel, [this, Id] {
    if (Id != Motion_ || !Moving_) return;
    Moving_ = false;
    Closed_ = Target_;
    Owner_->Press_Moved(Index_);
  });
}

void Station::Drive(uint8_t C, VTime Now) {
  // Up and down are commands to the press's valve, taken when the pair
  // changes: a down output left set after a re-press is no standing order,
  // so the press stays open after the release that follows it.
  const bool Valve_Changed = ((C ^ Port_C_) & 0x0C) != 0;
  Port_C_ = C;
  bool Release = C & 0x01, Up = C & 0x04, Down = C & 0x08;
  if (Release || (Valve_Changed && Up && !Down)) {
    Move(false, Now);
  } else if (Valve_Changed && Down && !Up) {
    Move(true, Now);
  }
}

void Station::Set_Lamps(uint8_t Lamps, VTime Now) {
  if (Lamps == Lamps_) return;
  Lamps_ = Lamps;
  Lamp_Log_.push_back({Now, Lamps});
}

void Station::Close_By_Hand() {
  ++Motion_;
  Moving_ = false;
  Closed_ = true;
  Owner_->Press_Moved(Index_);
}

void Station::Open_By_Hand() {
  ++Motion_;
  Moving_ = false;
  Closed_ = false;
  Owner_->Press_Moved(Index_);
}

void Station::Push_Start(VTime Now) {
  if (!(Port_C_ & 0x01)) Move(true, Now);
}

std::string Station::Describe() const {
  char Buf[96];
  const char* State = Moving_ ? (Target_ ? "closing" : "opening") : Closed_ ? "closed" : "open";
  std::snprintf(Buf, sizeof Buf, "%s%s lamps:%s%s%s%s", State, Stuck_ ? " (uSW stuck)" : "",
                Lamps_ & Lamp_Idle ? " idle" : "", Lamps_ & Lamp_Testing ? " testing" : "",
                Lamps_ & Lamp_Pass ? " PASS" : "", Lamps_ & Lamp_Fail ? " FAIL" : "");
  return Buf;
}

}  // namespace sim
