/*
 * Turns function keys and typed command lines into calls on a Tester and gives back text to show.
 * Panel_Command splits off the first word, trims the rest and runs the matching branch; trimmer
 * commands go on to Turn_Command, which uses Trimmer_Text both for its list and for its replies.
 * Success and failure come back in the same string, so a caller gets no separate status. Nothing
 * is remembered here between calls: the last trimmer, the faults and the stuck relays are asked of
 * the Tester.
 */
#include "sim/panel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace sim {

namespace {
void Toggle(Tester& T, int St) {
  if (T.Panel(St).Micro_Switch())
    T.Open_Fixture(St);
  else
    T.Close_Fixture(St);
}

std::string Upper(std::string S) {
  // The cast matters: toupper is undefined for a negative char other than EOF.
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

// "R5 4.7k (1k-10k)"; boards of the panel at different values each with
// their own; a value at an end of the range, and a value: fault that holds
// the part, are said.
std::string Trimmer_Text(const Tester& T, const Trimmer& Tr, int G) {
  // Needs a loaded board; Turn_Command returns early without one.
  const Board& B = *T.Loaded_Board();
  const int Groups = std::max(B.Groups, 1);
  auto At_End = [&](double V) { return V <= Tr.Min || V >= Tr.Max ? std::string(", at its end") : std::string(); };
  std::string S = (G ? "G" + std::to_string(G) + ":" : std::string()) + Upper(Tr.Part) + " ";
  bool Same = true;
  // With G 0 the other boards are compared with board 1. A panel of one board skips the loop and
  // gets a single value without a G label.
  for (int I = 2; I <= Groups && !G; ++I) Same = Same && T.Trimmer_Value(Tr.Part, I) == T.Trimmer_Value(Tr.Part, 1);
  if (G || Same) {
    double V = T.Trimmer_Value(Tr.Part, std::max(G, 1));
    S += Value_Text(V) + At_End(V);
  } else {
    for (int I = 1; I <= Groups; ++I) {
      double V = T.Trimmer_Value(Tr.Part, I);
      S += (I > 1 ? ", G" : "G") + std::to_string(I) + " " + Value_Text(V) + At_End(V);
    }
  }
  S += " (" + Value_Text(Tr.Min) + "-" + Value_Text(Tr.Max) + ")";
  // Group 0 on either side means all boards, so a fault on board 2 shows for G 0 and G 2 but not
  // for G 1.
  for (const Fault& F : T.Faults())
    if (F.K == Fault::Kind::Value && F.Part == Tr.Part && (F.Group == 0 || G == 0 || F.Group == G))
      S += ", held at " + Value_Text(F.Value) + " by fault " + F.Text;
  return S;
}

// turn | turn [Gn:]NAME | turn [Gn:]NAME VALUE | turn [Gn:]NAME +P% | -P%
std::string Turn_Command(Tester& T, const std::string& Rest) {
  const Board* B = T.Loaded_Board();
  if (!B) return "no board in the fixture";
  std::istringstream In(Rest);
  std::string Name, Arg, Extra;
  In >> Name >> Arg >> Extra;
  if (Name.empty()) {
    std::string S;
    for (const Trimmer& Tr : B->Trimmers) S += (S.empty() ? "" : "\n") + Trimmer_Text(T, Tr, 0);
    return S.empty() ? "no trimmers on this board (.trim lines)" : S;
  }
  if (!Extra.empty()) return "turn needs a trimmer and a value, +P% or -P%";
  int G = 0;
  if (Name.size() > 1 && (Name[0] == 'g' || Name[0] == 'G') && std::isdigit(static_cast<unsigned char>(Name[1]))) {
    const std::size_t Colon = Name.find(':');
    char* End = nullptr;
    const long N = std::strtol(Name.c_str() + 1, &End, 10);
    // The number must end right at the colon and name an existing board: "G2:R5" leaves R5 with G
    // 2, while "G2x:R5", "G2" and "G0:R5" are refused. A number too large for long is clamped by
    // strtol and fails the range test.
    if (Colon == std::string::npos || End != Name.c_str() + Colon || N < 1 || N > std::max(B->Groups, 1))
      return "no such group: " + Name;
    G = static_cast<int>(N);
    Name.erase(0, Colon + 1);
  }
  std::string Err;
  bool Ok;
  if (Arg.empty()) {
    Ok = T.Turn_By(Name, 0, G, &Err);  // names it for the keys
  } else if (Arg.back() == '%') {
    char* End = nullptr;
    const double P = std::strtod(Arg.c_str(), &End);
    // strtod must use up everything before the percent sign, so "%" and "+5x%" are refused; a
    // plain "5%" counts as +5.
    if (End == Arg.c_str() || End != Arg.c_str() + Arg.size() - 1) return "bad step: " + Arg + " (+5% or -5%)";
    Ok = T.Turn_By(Name, P, G, &Err);
  } else {
    double V;
    if (!Parse_Value(Arg, &V)) return "bad value: " + Arg;
    Ok = T.Turn(Name, V, G, &Err);
  }
  if (!Ok) return Err;
  // Only a successful turn gets here; the lookup relies on Turn and Turn_By failing for a name the
  // board lacks.
  return Trimmer_Text(T, *B->Find_Trimmer(Name), G);
}
}  // namespace

// Panel_Command does not read this list, so a new command has to be added in both places.
const char* Help_Text() {
  return "board FILE: that board into the fixture; board: the fixture empty\n"
         "fault TEXT: add a fault (open:R1, value:R1=5.6k, short:3,7, nail:12)\n"
         "unfault TEXT: remove that fault; faults: list them\n"
         "probe N: the pin-finding probe on point N (1-1024); probe off: lifted\n"
         "close, open: the fixture closed or opened by hand\n"
         "start, release, print, redo: press that panel button\n"
         "stick, unstick: the micro-switch stuck closed, or free again\n"
         "  (these eight with 2, e.g. close 2: the second station)\n"
         "relay BUS POINT open|closed|free: a matrix relay (BUS S I G F0 F2)\n"
         "relay clear: every relay free; relay: list the stuck relays\n"
         "turn NAME VALUE|+P%|-P%: turn a trimmer (G2:NAME: board 2 only)\n"
         "turn NAME: its value; turn: all; Ctrl-Up/Down: the last one 1 % up/down\n"
         "help: this list";
}

// Not_Panel leaves the key to the caller. Done means it was taken, even if nothing happened, as
// with the Alt keys on a tester without a second station. Open_Line is returned without touching
// the tester.
Panel_Action Panel_Key(Tester& T, int Key) {
  switch (Key) {
    case Key_F11: T.Press(Button::Start, 0); break;
    case Key_Shift_F11: Toggle(T, 0); break;
    case Key_Ctrl_F11: T.Press(Button::Release, 0); break;
    case Key_F12: T.Press(Button::Print, 0); break;
    case Key_Shift_F12: T.Press(Button::Redo, 0); break;
    case Key_Ctrl_F12: return Panel_Action::Open_Line;
    case Key_Alt_F11:
      if (!T.Has_Second_Station()) return Panel_Action::Done;
      T.Press(Button::Start, 1);
      break;
    case Key_Alt_F12:
      if (!T.Has_Second_Station()) return Panel_Action::Done;
      Toggle(T, 1);
      break;
    case Key_Ctrl_Up:
    case Key_Ctrl_Down: {
      // Taken even without a trimmer: the key would otherwise end a measuring loop.
      std::string Name = T.Last_Trimmer();
      const Board* B = T.Loaded_Board();
      // While no last trimmer is known, the keys take the board's first one.
      if (Name.empty() && B && !B->Trimmers.empty()) Name = B->Trimmers.front().Part;
      if (!Name.empty()) T.Turn_By(Name, Key == Key_Ctrl_Up ? 1 : -1, T.Last_Trimmer_Group());
      break;
    }
    default:
      return Panel_Action::Not_Panel;
  }
  return Panel_Action::Done;
}

std::string Panel_Command(Tester& T, const std::string& Line) {
  std::istringstream In(Line);
  std::string Cmd;
  In >> Cmd;
  std::string Rest;
  std::getline(In, Rest);
  // Blanks are cut only at the ends, so a file name or fault text keeps its inner spaces.
  size_t B = Rest.find_first_not_of(" \t");
  Rest = B == std::string::npos ? "" : Rest.substr(B);
  while (!Rest.empty() && (Rest.back() == ' ' || Rest.back() == '\t')) Rest.pop_back();
  // Only the station commands take a station number ("probe 2" is a point).
  const bool Station_Cmd = Cmd == "close" || Cmd == "open" || Cmd == "start" || Cmd == "release" ||
                           Cmd == "print" || Cmd == "redo" || Cmd == "stick" || Cmd == "unstick";
  // Stations count from 0 in the Tester, so "close 2" gives 1. Other text after a station command
  // is ignored and means the first station.
  int St = Station_Cmd && Rest == "2" ? 1 : 0;
  if (St == 1 && !T.Has_Second_Station()) return "no second station";
  std::string Err;
  if (Cmd == "board") {
    if (Rest.empty()) {
      T.Remove_Board();
      return "fixture empty";
    }
    if (!T.Load_Board(Rest, &Err)) return Err;
    return "board: " + T.Loaded_Board()->Title;
  }
  if (Cmd == "fault") {
    if (!T.Add_Fault(Rest, &Err)) return Err;
    return "fault added: " + Rest;
  }
  if (Cmd == "unfault") return T.Remove_Fault(Rest) ? "fault removed: " + Rest : "no such fault: " + Rest;
  if (Cmd == "faults") {
    std::string S;
    for (const auto& F : T.Faults()) S += (S.empty() ? "" : ", ") + F.Text;
    return S.empty() ? "no faults" : S;
  }
  if (Cmd == "probe") {
    if (Rest == "off" || Rest.empty()) {
      // Point 0 stands for the lifted probe, so valid points start at 1.
      T.Set_Probe(0);
      return "probe lifted";
    }
    char* End = nullptr;
    long P = std::strtol(Rest.c_str(), &End, 10);
    // Rest is not empty here, so *End catches both a plain word and digits followed by text
    // ("12a"). The range is checked as long, before the value is narrowed to int.
    if (*End || P < 1 || P > Matrix_Points) return "probe needs a point 1-1024";
    T.Set_Probe(static_cast<int>(P));
    return "probe on point " + std::to_string(P);
  }
  if (Cmd == "relay") {
    // relay BUS POINT open|closed | relay BUS POINT free | relay clear | relay
    if (Rest.empty()) {
      std::string S;
      for (const auto& R : T.Stuck_Relays())
        S += (S.empty() ? "" : ", ") + std::string(Bus_Name(R.Bus)) + " " + std::to_string(R.Point) +
             (R.Closed ? " closed" : " open");
      return S.empty() ? "no stuck relays" : "stuck: " + S;
    }
    if (Rest == "clear") {
      T.Unstick_All_Relays();
      return "every relay free";
    }
    std::string Text = Rest;
    bool Free = false;
    // The parser gets " open" in place of " free", so "S 12 free" has its bus and point parsed
    // like the other forms; R.Closed is then not used.
    if (Text.size() > 5 && Text.compare(Text.size() - 5, 5, " free") == 0) {
      Free = true;
      Text = Text.substr(0, Text.size() - 5) + " open";
    }
    Stuck_Relay R;
    if (!Parse_Stuck_Relay(Text, &R, &Err)) return Err;
    std::string Name = std::string(Bus_Name(R.Bus)) + " relay " + std::to_string(R.Point);
    if (Free) {
      T.Unstick_Relay(R.Bus, R.Point);
      return Name + " free";
    }
    T.Stick_Relay(R);
    return Name + (R.Closed ? " stuck closed" : " stuck open");
  }
  if (Cmd == "turn") return Turn_Command(T, Rest);
  // The comma operator runs the call first and then yields the reply text, here and in the lines
  // below.
  if (Cmd == "close") return T.Close_Fixture(St), "fixture closed";
  if (Cmd == "open") return T.Open_Fixture(St), "fixture open";
  if (Cmd == "start") return T.Press(Button::Start, St), "start";
  if (Cmd == "release") return T.Press(Button::Release, St), "release";
  if (Cmd == "print") return T.Press(Button::Print, St), "print";
  if (Cmd == "redo") return T.Press(Button::Redo, St), "redo";
  if (Cmd == "stick") return T.Stick_Micro_Switch(true, St), "micro-switch stuck closed";
  if (Cmd == "unstick") return T.Stick_Micro_Switch(false, St), "micro-switch free";
  if (Cmd == "help") return Help_Text();
  if (Cmd.empty()) return "";
  return "unknown command \"" + Cmd + "\" (help: the commands)";
}

}  // namespace sim
