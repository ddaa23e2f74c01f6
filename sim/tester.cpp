/*
 * Joins the port bus, the cards, the stations and the board into one tester. Once installed, the
 * program's port accesses reach Bus_, which runs the events queued by At; register accesses on the
 * tester bus are handed on to the measuring card or the switch cards. The board stays as loaded:
 * faults and trimmer settings are kept beside it, and Board_In_Group combines them into the
 * circuit of one group. Whatever changes the circuit first syncs the analog model up to the
 * present where the old state still matters, then makes the change.
 */
#include "sim/tester.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sim {

Tester::Tester(const Tester_Config& C) : Config_(C) {
  Stations_[0] = std::make_unique<Station>(this, 0);
  Switches_.Set_Slot(C.Slot);
  if (C.Meas_Card) {
    Meas_ = std::make_unique<Meas_Card>(C.Meas_Clock_Hz);
    Card_ = std::make_unique<Card_Model>(Meas_.get(), &Switches_);
    // The callback captures this, so the tester must stay at its address.
    Meas_->Adc_Input = [this](int Ch, VTime Now) { return Card_->Convert(Ch, Now); };
    Meas_->Set_Listener(this);
  }
  // A set number outside 0-2 means no first I/O card; the test also guards the table index.
  if (C.Io_Set >= 0 && C.Io_Set < 3) {
    Io_[0] = std::make_unique<Io_Card>(Io_Address_Sets[C.Io_Set], static_cast<Tester_Bus*>(this), Stations_[0].get(), C.Io_Clock_Hz);
    Io_[0]->Attach(Bus_);
  }
  if (C.Second_Io) {
    Stations_[1] = std::make_unique<Station>(this, 1);
    // The second card's tester bus carries no cards.
    Io_[1] = std::make_unique<Io_Card>(Io_Second_Card, nullptr, Stations_[1].get(), C.Io_Clock_Hz);
    Io_[1]->Attach(Bus_);
  }
  // From here on the bus calls Run_Due before an access once an event is due.
  Bus_.Set_Schedule(this);
}

// The installed port hook points into this object, so it must be gone before the members are.
Tester::~Tester() { Uninstall(); }

void Tester::Install() {
  plat::Set_Port_IO(Trace_ ? static_cast<plat::Port_IO*>(Trace_.get()) : &Bus_);
  Installed_ = true;
}

void Tester::Uninstall() {
  if (!Installed_) return;
  plat::Port_IO* Mine = Trace_ ? static_cast<plat::Port_IO*>(Trace_.get()) : &Bus_;
  // If something else has been installed since, it is left in place.
  if (plat::Get_Port_IO() == Mine) plat::Set_Port_IO(nullptr);
  Installed_ = false;
}

plat::Port_Trace& Tester::Start_Trace(const std::string& Path) {
  bool Was = Installed_;
  // This must precede the creation of Trace_: Uninstall decides from Trace_ which object it
  // expects to find installed.
  Uninstall();
  if (!Trace_) Trace_ = std::make_unique<plat::Port_Trace>(&Bus_);
  if (!Path.empty()) Trace_->Open_File(Path);
  if (Was) Install();
  return *Trace_;
}

void Tester::At(VTime T, std::function<void()> Action) {
  Events_.emplace(T, std::move(Action));
  // The bus looks at the queue only from its own due time on, so it must hear of an earlier event.
  Bus_.Event_Due(T);
}

VTime Tester::Next_Event() const { return Events_.empty() ? plat::VTime_Never : Events_.begin()->first; }

void Tester::Run_Due(VTime Now) {
  while (!Events_.empty() && Events_.begin()->first <= Now) {
    // Taken out of the queue before it runs, because an action may itself queue events or call
    // Run_Due. One it queues for Now or earlier still runs in this loop.
    auto Action = std::move(Events_.begin()->second);
    Events_.erase(Events_.begin());
    Action();
  }
}

void Tester::Press(Button B, int St, VTime Hold) {
  static constexpr uint8_t Mask[] = {In_Release, In_Start, In_Print, In_Redo};
  VTime Now = plat::V_Now();
  // Events already due, such as the release of an earlier press, must take effect before the new
  // one.
  Run_Due(Now);
  Station& S = Panel(St);
  uint8_t M = Mask[int(B)];
  S.Hold_Button(M);
  if (B == Button::Start) S.Push_Start(Now);
  // The release is an event, so Press returns at once and the button stays held for Hold of
  // virtual time.
  At(Now + Hold, [&S, M] { S.Release_Button(M); });
}

void Tester::Press_Moved(int) {
  // One board serves both stations: it is on the nails while either press is closed.
  const bool Closed = Stations_[0]->Press_Closed() || (Stations_[1] && Stations_[1]->Press_Closed());
  if (Card_) Card_->Set_Fixture_Closed(Closed, plat::V_Now());
}

Station& Tester::Panel(int St) {
  Run_Due(plat::V_Now());
  // Any St above 0 means the second station if it is fitted; otherwise station 0 serves.
  return *Stations_[St > 0 && Stations_[1] ? 1 : 0];
}

bool Tester::Load_Board(const std::string& Path, std::string* Error) {
  // Loaded into a local board, so a failed load leaves the present one in the fixture.
  Board B;
  if (!Load_Board_File(Path, &B, Error)) return false;
  Set_Board(std::move(B));
  return true;
}

void Tester::Set_Board(Board B) {
  Faults_.clear();
  // The board's own slot counts only when the configuration sets none.
  if (Config_.Slot == 0) Switches_.Set_Slot(B.Slot);
  Board_ = std::move(B);
  // Part_Index and Has_Node fill these on demand; they must be emptied before the loop below looks
  // up parts of the new board.
  Part_At_.clear();
  Nodes_.clear();
  // Each board of the panel has its own trimmers, set as the file says.
  Trim_.clear();
  Last_Trim_.clear();
  Last_Trim_G_ = 0;
  // One value per group: a board with Groups 4 gets four, all starting at the part's value in the
  // file. A trimmer whose part is not found gets no entry, and Turn_To refuses it.
  for (const Trimmer& Tr : Board_->Trimmers)
    if (const int I = Part_Index(Tr.Part); I >= 0)
      Trim_[Tr.Part].assign(static_cast<std::size_t>(std::max(Board_->Groups, 1)),
                            Board_->Parts[static_cast<std::size_t>(I)].Value);
  Board_Changed();
}

void Tester::Board_Changed() {
  if (!Card_) return;
  // The card gets a callback to build each group's circuit and the number of groups, 0 when the
  // fixture is empty. Call this after every change to the board, the faults or the trimmers.
  Card_->Set_Board_Source(
      this, [](const void* Ctx, int G) { return static_cast<const Tester*>(Ctx)->Board_In_Group(G); },
      Board_ ? std::max(Board_->Groups, 1) : 0);
}

int Tester::Part_Index(const std::string& Name) const {
  if (!Board_) return -1;
  if (Part_At_.empty() && !Board_->Parts.empty()) {
    Part_At_.reserve(Board_->Parts.size());
    for (std::size_t I = 0; I < Board_->Parts.size(); ++I)
      Part_At_.emplace(Board_->Parts[I].Name, static_cast<uint32_t>(I));
  }
  auto It = Part_At_.find(Name);
  return It == Part_At_.end() ? -1 : static_cast<int>(It->second);
}

bool Tester::Has_Node(const std::string& Node) const {
  if (!Board_) return false;
  if (Board_->Point_Of(Node)) return true;
  // Nodes without a fixture point are collected on the first such question, then kept until the
  // board changes.
  if (Nodes_.empty()) {
    for (const Part& P : Board_->Parts)
      for (const auto& X : P.Nodes) Nodes_.insert(X);
    for (const auto& H : Board_->Hv_Pins) Nodes_.insert(H.Node);
    for (const auto& U : Board_->User_Relays) {
      Nodes_.insert(U.Node1);
      Nodes_.insert(U.Node2);
    }
  }
  return Nodes_.count(Node) != 0;
}

void Tester::Remove_Board() {
  Board_.reset();
  Part_At_.clear();
  Nodes_.clear();
  Faults_.clear();
  Trim_.clear();
  Last_Trim_.clear();
  Last_Trim_G_ = 0;
  Board_Changed();
  // Set_Board may have taken the slot from the board. Stuck relays and the probe belong to the
  // tester and stay.
  Switches_.Set_Slot(Config_.Slot);
}

bool Tester::Add_Fault(const std::string& Text, std::string* Error) {
  if (!Board_) {
    if (Error) *Error = "no board in the fixture";
    return false;
  }
  Fault F;
  // Gives the parser the indexes kept here; the part pointers lead into Board_ and hold only while
  // it is unchanged.
  const Board_Lookup Look{[this](const std::string& N) {
                            const int I = Part_Index(N);
                            return I < 0 ? nullptr : &Board_->Parts[static_cast<std::size_t>(I)];
                          },
                          [this](const std::string& N) { return Has_Node(N); }};
  if (!Parse_Fault(Text, *Board_, &F, Error, &Look)) return false;
  Faults_.push_back(F);
  Board_Changed();
  return true;
}

bool Tester::Remove_Fault(const std::string& Text) {
  for (auto It = Faults_.begin(); It != Faults_.end(); ++It) {
    // The text must equal the stored one, and only the first match goes: a fault added twice must
    // be removed twice.
    if (It->Text == Text) {
      Faults_.erase(It);
      Board_Changed();
      return true;
    }
  }
  return false;
}

void Tester::Set_Probe(int Point) {
  // The time up to now must be worked out with the old probe position.
  if (Card_) Card_->Sync(plat::V_Now());
  Probe_ = Point > 0 && Point <= Matrix_Points ? Point : 0;
  if (Card_) Card_->Set_Probe(Probe_);
}

void Tester::Stick_Relay(Sw_Bus B, int Point, bool Closed) {
  if (Point < 1 || Point > Matrix_Points) return;
  VTime Now = plat::V_Now();
  if (Card_) Card_->Sync(Now);
  // Points are 1-based here and 0-based in Switch_Cards: point 5 is index 4.
  Switches_.Stick(B, Point - 1, Closed);
}

void Tester::Unstick_Relay(Sw_Bus B, int Point) {
  if (Point < 1 || Point > Matrix_Points) return;
  if (Card_) Card_->Sync(plat::V_Now());
  Switches_.Unstick(B, Point - 1);
}

void Tester::Unstick_All_Relays() {
  if (Card_) Card_->Sync(plat::V_Now());
  Switches_.Unstick_All();
}

namespace {
std::string Lower(std::string S) {
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}
}  // namespace

// One copy of the board, then the trimmers and the faults by part index:
// as Apply_Faults on the trimmed board, in time linear in the board.
Board Tester::Board_In_Group(int G) const {
  if (!Board_) return Board{};
  Board B = *Board_;
  for (const auto& [Name, Values] : Trim_) {
    const int I = Part_Index(Name);
    // Groups count from 1; a group without a setting keeps the value from the file.
    if (I >= 0 && G >= 1 && static_cast<std::size_t>(G) <= Values.size())
      B.Parts[static_cast<std::size_t>(I)].Value = Values[static_cast<std::size_t>(G - 1)];
  }
  const std::size_t Own = B.Parts.size();
  std::vector<char> Opened;  // per part of the file, taken out by an open fault
  int Shorts = 0;
  for (const Fault& F : Faults_) {
    // Group 0 puts the fault on every group.
    if (F.Group != 0 && F.Group != G) continue;
    if (F.K == Fault::Kind::Short) {
      // A short becomes an extra part of kind w between the two nodes, numbered so that several
      // shorts have different names.
      Part W;
      W.Kind = 'w';
      W.Name = "w#short" + std::to_string(++Shorts);
      W.Nodes = {Lower(F.Node1), Lower(F.Node2)};
      W.Params["r"] = 0.1;
      B.Parts.push_back(std::move(W));
      continue;
    }
    if (F.K == Fault::Kind::Nail) {
      B.Lifted_Nails.insert(F.Nail);
      continue;
    }
    const int I = Part_Index(F.Part);
    // A part already opened is gone: later faults on it find nothing.
    if (I < 0 || (!Opened.empty() && Opened[static_cast<std::size_t>(I)])) continue;
    Part& P = B.Parts[static_cast<std::size_t>(I)];
    switch (F.K) {
      case Fault::Kind::Open:
        if (Opened.empty()) Opened.assign(Own, 0);
        // Only marked here: removing the part now would shift the indexes that Part_Index gives
        // for later faults.
        Opened[static_cast<std::size_t>(I)] = 1;
        break;
      case Fault::Kind::Value:
        // Trimmers were applied before the faults, so this overrides a trimmer setting, and the
        // last value fault on a part wins.
        P.Value = F.Value;
        break;
      case Fault::Kind::Reverse:
        // The pair of nodes exchanged depends on the kind: 0 and 2 for q, 2 and 3 for u, else 0
        // and 1. Two reversals of one part cancel out.
        if (P.Kind == 'q' || P.Kind == 'u')
          std::swap(P.Nodes[P.Kind == 'q' ? 0 : 2], P.Nodes[P.Kind == 'q' ? 2 : 3]);
        else
          std::swap(P.Nodes[0], P.Nodes[1]);
        break;
      case Fault::Kind::Wrong:
        P.Model = F.Model;
        break;
      default:
        break;
    }
  }
  if (!Opened.empty()) {
    // Out in one pass, the others (and the shorts after them) in their order.
    std::size_t To = 0;
    // With parts a, b, c and a short s, opening b leaves a in place, moves c to 1 and s to 2, and
    // the list is cut to 3.
    for (std::size_t I = 0; I < B.Parts.size(); ++I)
      if (I >= Own || !Opened[I]) {
        if (To != I) B.Parts[To] = std::move(B.Parts[I]);
        ++To;
      }
    B.Parts.resize(To);
  }
  return B;
}

namespace {
std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}
}  // namespace

bool Tester::Turn(const std::string& Name, double Value, int G, std::string* Error) {
  return Turn_To(Name, G, Error, false, Value);
}

bool Tester::Turn_By(const std::string& Name, double Percent, int G, std::string* Error) {
  return Turn_To(Name, G, Error, true, Percent);
}

// To X, or By X percent of the present value.
bool Tester::Turn_To(const std::string& Name, int G, std::string* Error, bool By, double X) {
  auto Fail = [Error](const std::string& Msg) {
    if (Error) *Error = Msg;
    return false;
  };
  if (!Board_) return Fail("no board in the fixture");
  const Part* P = Board_->Find(Name);
  if (!P) return Fail("no such part: " + Upper(Name));
  const Trimmer* Tr = Board_->Find_Trimmer(Name);
  if (!Tr || !Trim_.count(Tr->Part)) return Fail(Upper(P->Name) + " is not adjustable (no .trim line)");
  std::vector<double>& Now_Values = Trim_[Tr->Part];
  const int Groups = static_cast<int>(Now_Values.size());
  if (G < 0 || G > Groups) return Fail("no such group: G" + std::to_string(G));
  // NaN would pass through std::clamp unchanged, as every comparison with it is false.
  if (!std::isfinite(X)) return Fail("bad value");
  std::vector<double> New = Now_Values;
  for (int I = 0; I < Groups; ++I) {
    if (G != 0 && I != G - 1) continue;
    double& V = New[static_cast<std::size_t>(I)];
    // From 1000, +10 % gives 1100, or 1050 if that is Max. With G 0 each group moves from its own
    // value.
    V = std::clamp(By ? V * (1 + X / 100) : X, Tr->Min, Tr->Max);
  }
  // Noted even when the value is already at its limit, so Status_Line still shows the trimmer the
  // operator touched.
  Last_Trim_ = Tr->Part;
  Last_Trim_G_ = G;
  // No change, so the model need not rebuild its circuit.
  if (New == Now_Values) return true;
  // The circuit up to now had the old value; from now on the new one.
  const VTime Now = plat::V_Now();
  if (Card_) Card_->Sync(Now);
  Now_Values = New;
  Board_Changed();
  if (Card_) Card_->Settings_Changed(Now);
  return true;
}

double Tester::Trimmer_Value(const std::string& Name, int G) const {
  if (!Board_) return 0;
  const Trimmer* Tr = Board_->Find_Trimmer(Name);
  if (!Tr) return 0;
  auto It = Trim_.find(Tr->Part);
  if (It == Trim_.end()) return 0;
  const std::vector<double>& V = It->second;
  // G counts from 1; 0 or a group beyond the last gives 0, as an unknown trimmer does.
  return G >= 1 && static_cast<std::size_t>(G) <= V.size() ? V[static_cast<std::size_t>(G - 1)] : 0;
}

// After a turn of all groups the trimmer appears without a G prefix and with the value of group 1.
std::string Tester::Status_Line() const {
  std::string S = "Fix1: " + Stations_[0]->Describe();
  if (Stations_[1]) S += " | Fix2: " + Stations_[1]->Describe();
  // The trimmer turned last, ahead of the board's title (which may be long).
  if (!Last_Trim_.empty())
    S += " | " + (Last_Trim_G_ ? "G" + std::to_string(Last_Trim_G_) + ":" : std::string()) + Upper(Last_Trim_) + " " +
         Value_Text(Trimmer_Value(Last_Trim_, std::max(Last_Trim_G_, 1)));
  S += " | Board: ";
  S += Board_ ? (Board_->Title.empty() ? std::string("(untitled)") : Board_->Title) : std::string("none");
  if (!Faults_.empty()) S += " +" + std::to_string(Faults_.size()) + " fault(s)";
  S += " | Probe: " + (Probe_ ? std::to_string(Probe_) : std::string("-"));
  if (const std::size_t N = Switches_.Stuck_List().size()) S += " | " + std::to_string(N) + " relay(s) stuck";
  return S;
}

void Tester::Bus_Write(int Reg, uint16_t Word, VTime Now) {
  // Registers below 0x20 belong to the measuring card. The others go to the switch cards, with the
  // model synced before the relays move and told afterwards.
  if (Reg < 0x20) {
    if (Meas_) Meas_->Write(Reg, Word, Now);
    return;
  }
  if (Card_) Card_->Sync(Now, true);
  Switches_.Write(Reg, Word);
  if (Card_) Card_->Settings_Changed(Now, true);
}

uint16_t Tester::Bus_Read(int Reg, VTime Now) {
  if (Reg < 0x20 && Meas_) return Meas_->Read(Reg, Now);
  // A register that nothing answers reads as all ones.
  return 0xFFFF;
}

// Card_ needs no null test when the measuring card calls these two: the constructor makes Card_
// before it registers the listener.
void Tester::Before_Write(int Reg, uint16_t Word, VTime Now) { Card_->Before_Write(Reg, Word, Now); }
void Tester::After_Write(VTime Now) { Card_->Settings_Changed(Now, true); }

}  // namespace sim
