// Builds test program files byte by byte from the documented offsets,
// independent of the program's own record structs and writer.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ict_bytes {

// Append-only byte buffer. Every call returns the buffer itself, so fields chain and the order of
// the calls is the file layout; only Text adds filler bytes.
struct Bytes {
  std::string B;
  Bytes& U8(int V) { B.push_back(static_cast<char>(V & 0xFF)); return *this; }
  // Low byte first. Shift and mask also carry negatives: -1 gives FF FF, the end mark of the
  // tables.
  Bytes& I16(int V) { return U8(V).U8(V >> 8); }
  // The bit pattern goes out as two 16-bit halves, low half first: 1000.0f is 0x447A0000 and is
  // written 00 00 7A 44.
  Bytes& F32(float V) {
    uint32_t U;
    std::memcpy(&U, &V, 4);
    return I16(static_cast<int>(U & 0xFFFF)).I16(static_cast<int>(U >> 16));
  }
  // Adds exactly N bytes: shorter text is filled with zeros, longer text is cut, and text of N
  // characters or more gets no closing zero.
  Bytes& Text(const std::string& S, std::size_t N) {
    std::string T = S;
    T.resize(N, '\0');
    B += T;
    return *this;
  }
  Bytes& Raw(const std::string& S) { B += S; return *this; }
};

// Little-endian reads of a byte string.
inline int Get16(const std::string& S, std::size_t Off) {
  // The uint8_t casts keep a char above 0x7F from spreading its sign over the other byte; the
  // int16_t then restores the sign of the whole, so FF FF reads as -1.
  return static_cast<int16_t>(static_cast<uint8_t>(S[Off]) | (static_cast<uint8_t>(S[Off + 1]) << 8));
}
// Copies in host byte order, so unlike Get16 it needs a little-endian host.
inline float GetF(const std::string& S, std::size_t Off) {
  float F;
  std::memcpy(&F, S.data() + Off, 4);
  return F;
}

// The status word: Mask bit 0, Err bits 1-2, Flag 3-4, Loc 5-10, Mode 11-15.
inline int Sts(int Mask, int Err, int Flag, int Loc, int Mode) {
  // The fields are not masked, so a value that is too wide spills into its neighbour. Sts(1, 2, 1,
  // 40, 2) is 1 + 4 + 8 + 1280 + 4096 = 5389.
  return Mask | (Err << 1) | (Flag << 3) | (Loc << 5) | (Mode << 11);
}

struct Step {
  std::string Part = "R1";
  int Status = Sts(0, 0, 0, 1, 0);
  int Scale = 3, Freq = 0, Amp = 0, Mode = 0;
  int Delay = 0, Tol_Low = 10, Tol_Hi = 10, Pin1 = 1, Pin2 = 2;
  float Act = 1000.0f, Std = 1000.0f, Mea = 998.0f;
  int Guard[10] = {5, 6, 0, 0, 0, 0, 0, 0, 0, 0};
  int Hi_Err = 3, Low_Err = 4, Rep = 2, Avg = 1;
  float Stray = 1e-12f;
  int Stray_Pf = 470;  // versions 6814 and 2.11
  int Hist[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  int Today_Hi = 7, Today_Lo = 8;
};

// Step record of a version: 63 bytes (200, 211), 97 (300-310), 101 (400).
inline std::string Step_Record(const Step& S, int Ver) {
  Bytes B;
  B.Text(S.Part, 9).I16(S.Status).U8(S.Scale).U8(S.Freq).U8(S.Amp).U8(S.Mode);
  B.I16(S.Delay).U8(S.Tol_Low).U8(S.Tol_Hi).I16(S.Pin1).I16(S.Pin2);
  B.F32(S.Act).F32(S.Std).F32(S.Mea);
  for (int G : S.Guard) B.I16(G);
  B.I16(S.Hi_Err).I16(S.Low_Err).U8(S.Rep).U8(S.Avg);
  // The first 61 bytes are common to all versions; the old ones add the stray value in 2 bytes and
  // end at 63.
  if (Ver <= 211) return B.I16(S.Stray_Pf).B;
  B.F32(S.Stray);
  for (int H : S.Hist) B.I16(H);
  if (Ver <= 310) return B.B;
  return B.I16(S.Today_Hi).I16(S.Today_Lo).B;
}

struct Brd_Rec {
  std::string Name = "BOARD-A";
  int Steps = 0, Type = 2, Loc_No = 1, Dir_Group = 1, Groups = 2, Points = 64, Jumper = 1;
  int Judge_R = 10, Short_R = 20, Open_R = 30, Date = 5;
  std::string Password = "AB";
};

// Board record: 44 bytes from 3.02 on, 35 below.
inline std::string Board_Record(const Brd_Rec& Bd, int Ver) {
  Bytes B;
  B.Text(Bd.Name, 17).I16(Bd.Steps).I16(Bd.Type);
  if (Ver >= 302) B.I16(Bd.Loc_No).I16(Bd.Dir_Group);
  B.I16(Bd.Groups).I16(Bd.Points).I16(Bd.Jumper).I16(Bd.Judge_R).I16(Bd.Short_R).I16(Bd.Open_R).I16(Bd.Date);
  if (Ver >= 302) B.Text(Bd.Password, 5);
  return B.B;
}

struct Program {
  // File writes Tag as it stands but lays the records out by Ver, so both must be changed
  // together.
  std::string Tag = "4.00";
  int Ver = 400;
  Brd_Rec Brd;
  std::vector<Step> Steps;
  std::vector<int> O_Tbl{3, 4};            // then -1
  std::vector<int> S_Tbl{1, 2, 0, 7, 8, 9, 0};  // then -1
  std::vector<std::pair<int, int>> Jumps{{10, 11}};  // then {-1,-1}
  int Stat_Brd[6] = {1, 2, 3, 4, 5, 6};
  int Stat_Day[6] = {7, 8, 9, 10, 11, 12};
  std::vector<int> Masks{12, 13};  // then -1 -1
  int Loc_No_301 = 1;              // trailer of 3.01
  std::string Trailer_Password = "XY";  // trailer of versions up to 3.01
};

inline std::string File(const Program& P) {
  Bytes B;
  B.Raw(P.Tag);
  Brd_Rec Bd = P.Brd;
  // The count comes from the vector; a Brd.Steps set by the caller has no effect.
  Bd.Steps = static_cast<int>(P.Steps.size());
  B.Raw(Board_Record(Bd, P.Ver));
  for (const auto& S : P.Steps) B.Raw(Step_Record(S, P.Ver));
  for (int V : P.O_Tbl) B.I16(V);
  B.I16(-1);
  for (int V : P.S_Tbl) B.I16(V);
  B.I16(-1);
  for (auto [A, C] : P.Jumps) B.I16(A).I16(C);
  B.I16(-1).I16(-1);
  for (int V : P.Stat_Brd) B.I16(V);
  for (int V : P.Stat_Day) B.I16(V);
  for (int V : P.Masks) B.I16(V);
  B.I16(-1);
  if (P.Ver == 301) B.I16(P.Loc_No_301);
  // Up to 3.01 the file ends in the bare password text, without length or end mark; later versions
  // end in a second -1.
  if (P.Ver <= 301) return B.Raw(P.Trailer_Password).B;
  return B.I16(-1).B;
}

}  // namespace ict_bytes
