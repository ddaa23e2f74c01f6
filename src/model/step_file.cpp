#include "model/step_file.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/program.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/file_read.h"
#include "platform/messages.h"

const char* const INSUFFICIENT_SPACE_MSG = "Insufficient disk space, press any key..";
const char* const NAME_TOO_LONG_MSG = "File name too long for the program, press any key..";
const char* const NOT_REGULAR_MSG = "Not a regular file, press any key..";
const char* const TOO_LARGE_MSG = "The file is far too large for a program, press any key..";

namespace {

constexpr int MAX_POINTS = 1024;  // fixture points of the tester, all groups together
constexpr int MAX_GROUPS = 20;    // boards in the fixture

// Reads Size bytes over Dst as fread does: a short read leaves the rest as it was.
bool Read_Over(FILE* F, void* Dst, std::size_t Size) {
  return std::fread(Dst, 1, Size, F) == Size;
}

// One int16 word; the end of the file (or half a word) reads as -1.
int16_t Read_Word(FILE* F) {
  unsigned char b[2];
  if (std::fread(b, 1, 2, F) != 2) return -1;
  return static_cast<int16_t>(b[0] | (b[1] << 8));
}

// Record size of the step records of a version.
std::size_t Step_Size(int Ver) {
  if (Ver <= 211) return sizeof(S_DATA_V211);
  if (Ver <= 310) return sizeof(S_DATA_V310);
  return sizeof(S_DATA);
}

// Reads one step record over Step (its leading bytes) and converts it.
// Load_Rules adds the conversions that only loading applies (version 200,
// today's counters).
void Read_Step(FILE* F, int Ver, S_DATA* Step, bool Load_Rules, int File_Date) {
  unsigned char raw[sizeof(S_DATA)];
  std::memcpy(raw, Step, sizeof raw);
  std::size_t n = Step_Size(Ver);
  Read_Over(F, raw, n);
  if (Ver == 200 && Load_Rules) {
    S_DATA_V211 r;
    std::memcpy(&r, raw, sizeof r);
    r.Rep = 0;
    r.Avg = 0;
    r.Stray_Val = 0;
    if (r.Sts.Mode == 4) std::swap(r.Pin1, r.Pin2);
    if (r.Sts.Mode == 5 && r.Attr.Scale < 8) {
      int s = r.Attr.Scale - 2;
      r.Attr.Scale = static_cast<int8_t>(s > 1 ? s : 1);
    }
    std::memcpy(raw, &r, sizeof r);
  }
  std::memcpy(Step, raw, n);
  if (Ver <= 211) {
    int16_t pf;
    std::memcpy(&pf, raw + offsetof(S_DATA_V211, Stray_Val), 2);
    Step->Stray_Val = static_cast<float>(pf / 1.0E12);
  }
  if (Ver == 400 && Load_Rules && plat::Day_Of_Month() != File_Date) {
    Step->Today_Hi_Err = 0;
    Step->Today_Lo_Err = 0;
  }
}

// Reads the board record of a version; below 3.02 only the fields of
// BRD_V301 change.
void Read_Board(FILE* F, int Ver, BRD* Brd) {
  if (Ver >= 302) {
    Read_Over(F, Brd, sizeof(BRD));
    return;
  }
  BRD_V301 old;
  std::memcpy(old.Name, Brd->Name, sizeof old.Name);
  old.Steps = Brd->Steps;
  old.Type = Brd->Type;
  old.Groups = Brd->Groups;
  old.Points = Brd->Points;
  old.Jumper = Brd->Jumper;
  old.Judge_R = Brd->Judge_R;
  old.Short_R = Brd->Short_R;
  old.Open_R = Brd->Open_R;
  old.Date = Brd->Date;
  Read_Over(F, &old, sizeof old);
  std::memcpy(Brd->Name, old.Name, sizeof old.Name);
  Brd->Steps = old.Steps;
  Brd->Type = old.Type;
  Brd->Groups = old.Groups;
  Brd->Points = old.Points;
  Brd->Jumper = old.Jumper;
  Brd->Judge_R = old.Judge_R;
  Brd->Short_R = old.Short_R;
  Brd->Open_R = old.Open_R;
  Brd->Date = old.Date;
}

// Reads the tag: up to four characters, stopping after a newline.
int Read_Tag(FILE* F) {
  char tag[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    int c = std::fgetc(F);
    if (c == EOF) break;
    tag[i] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return Get_Ver(tag);
}

struct FILE_Closer {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File_Ptr = std::unique_ptr<FILE, FILE_Closer>;

// A program file read whole (bounded, regular files only) and a stream over it.
struct Program_File {
  std::vector<unsigned char> Bytes;
  File_Ptr F;
};

// Opens a program file for reading. A file that does not open gives false
// with no message (errno says why); one that is not a regular file or is far
// too large is refused with a message.
bool Open_Program(const char* Filename, Program_File* P, bool Quiet = false) {
  std::string host = plat::Host_Path(Filename);
  if (host.empty()) {
    errno = ENOENT;
    return false;
  }
  int code = plat::Read_Regular_File(host, &P->Bytes);
  if (code < 0 && !Quiet)
    plat::Msg_Box_Text(code == plat::READ_NOT_REGULAR ? NOT_REGULAR_MSG : TOO_LARGE_MSG);
  if (code != 0) return false;
  P->F.reset(plat::Open_Bytes(P->Bytes));
  return P->F != nullptr;
}

// The board record fits the program's tables: at most 2048 steps, 1024
// fixture points in all and 20 groups.
bool Fits_Capacities(const BRD& B) {
  return B.Steps <= MAX_STEP && B.Points >= 0 && B.Points <= MAX_POINTS && B.Groups >= 0 &&
         B.Groups <= MAX_GROUPS && B.Groups * B.Points <= MAX_POINTS;
}

// Everything a file brings, read before anything in memory changes.
struct Loaded {
  BRD Brd;
  std::vector<S_DATA> Steps;
  int16_t O_Tbl[O_TABLE_SIZE];
  int16_t S_Tbl[S_TABLE_SIZE];
  J_PIN Jump[JUMP_TABLE_SIZE];
  STATIS Brd_Stat;
  STATIS Day_Stat;
  int16_t Mask[MASK_PIN_SIZE];
};

void Put_Word(std::vector<unsigned char>& Out, int16_t W) {
  Out.push_back(static_cast<unsigned char>(W & 0xFF));
  Out.push_back(static_cast<unsigned char>((W >> 8) & 0xFF));
}

void Put_Bytes(std::vector<unsigned char>& Out, const void* P, std::size_t N) {
  const unsigned char* b = static_cast<const unsigned char*>(P);
  Out.insert(Out.end(), b, b + N);
}

void Put_List(std::vector<unsigned char>& Out, const int16_t* Ptr, int Capacity) {
  for (int i = 0; i < Capacity; ++i) {
    Put_Word(Out, Ptr[i]);
    if (Ptr[i] == -1) return;
  }
  Put_Word(Out, -1);
}

}  // namespace

int Get_Ver(const char* Ver_Str) {
  static const struct {
    const char* Tag;
    int Ver;
  } tags[] = {{"6814", 200}, {"2.11", 211}, {"3.00", 300}, {"3.01", 301},
              {"3.02", 302}, {"3.10", 310}, {"4.00", 400}};
  if (!Ver_Str) return 0;
  for (const auto& t : tags)
    if (strcasecmp(Ver_Str, t.Tag) == 0) return t.Ver;
  return 0;
}

int Load_Point(FILE* F_Load, int16_t* Ptr, int Capacity) {
  for (int i = 0; i < Capacity; ++i) {
    Ptr[i] = Read_Word(F_Load);
    if (Ptr[i] == -1) return i + 1;
  }
  return -1;
}

void Save_Point(FILE* F_Save, const int16_t* Ptr, int Capacity) {
  std::vector<unsigned char> out;
  Put_List(out, Ptr, Capacity);
  std::fwrite(out.data(), 1, out.size(), F_Save);
}

int File_Version(const char* Filename) {
  Program_File p;
  return Open_Program(Filename, &p, true) ? Read_Tag(p.F.get()) : 0;
}

int Load_File(const char* Filename) { return Load_Program(Filename, true); }

int Load_Program(const char* Filename, bool Keep_Name) {
  Program_File p;
  if (!Open_Program(Filename, &p)) return 0;
  File_Ptr& f = p.F;
  int ver = Read_Tag(f.get());
  if (ver == 0) {
    plat::Msg_Box(CMT_NOT_ICT);
    return 0;
  }
  char dos_name[sizeof Setup.Sys.Filename] = {};
  if (Keep_Name && !plat::Dos_Name(Filename, dos_name, sizeof dos_name)) {
    plat::Msg_Box_Text(NAME_TOO_LONG_MSG);
    return 0;
  }

  auto in = std::make_unique<Loaded>();
  in->Brd = Setup.Brd;
  Read_Board(f.get(), ver, &in->Brd);
  if (!Fits_Capacities(in->Brd)) {
    plat::Msg_Box(CMT_NOT_ICT);
    return 0;
  }
  int steps_read = 0;
  if (in->Brd.Steps > 0) {
    plat::Msg_Comment_Text("Loading...");
    in->Steps.resize(in->Brd.Steps, Init_Val);
    in->Steps[0] = *Step_Head[0];
    for (auto& s : in->Steps) {
      if (std::feof(f.get())) break;
      Read_Step(f.get(), ver, &s, true, in->Brd.Date);
      if (!std::feof(f.get())) ++steps_read;
    }
  }
  bool fits = Load_Point(f.get(), in->O_Tbl, O_TABLE_SIZE - 1) > 0 &&
              Load_Point(f.get(), in->S_Tbl, S_TABLE_SIZE) > 0;
  int jumps = 0;
  while (fits) {
    if (jumps == JUMP_TABLE_SIZE) {
      fits = false;
      break;
    }
    J_PIN& j = in->Jump[jumps++];
    unsigned char b[4];
    if (std::fread(b, 1, 4, f.get()) != 4) {
      j = J_PIN{-1, -1};  // the end of the file ends the list
    } else {
      std::memcpy(&j, b, 4);
    }
    if (j.Pin1 == -1) break;
  }
  in->Brd_Stat = Board;
  in->Day_Stat = Today;
  if (fits) {
    Read_Over(f.get(), &in->Brd_Stat, sizeof(STATIS));
    Read_Over(f.get(), &in->Day_Stat, sizeof(STATIS));
    fits = Load_Point(f.get(), in->Mask, MAX_MASK_PIN + 1) > 0;
  }
  if (!fits) {
    plat::Msg_Box(CMT_NOT_ICT);
    return 0;
  }
  // The end of the file came before the end of the mask list: the file is
  // cut short, and what it lacks reads as empty.
  const bool ended_early = std::feof(f.get()) != 0;
  if (ver == 301) in->Brd.Loc_No = Read_Word(f.get());
  if (ver <= 301) {
    if (in->Brd.Loc_No < 0) in->Brd.Loc_No = 0;
    if (in->Brd.Loc_No > 1) in->Brd.Loc_No = 1;
    int n = 0, c;
    while ((c = std::fgetc(f.get())) != EOF)
      if (n < 4) in->Brd.Password[n++] = static_cast<char>(c);
    in->Brd.Password[n] = '\0';
  }

  // The whole file fits: it replaces the program in memory.
  for (int i = STEP_HEAD_SIZE - 1; i >= 1; --i) {
    if (Step_Head[i]) Free_Step(Step_Head[i]);
    Step_Head[i] = nullptr;
  }
  for (std::size_t i = 0; i < in->Steps.size(); ++i) {
    if (i > 0) Step_Head[i] = Alloc_Step();
    *Step_Head[i] = in->Steps[i];
  }
  Setup.Brd = in->Brd;
  std::memcpy(O_Table, in->O_Tbl, sizeof in->O_Tbl - sizeof(int16_t));
  O_Table[O_TABLE_SIZE - 1] = -1;
  std::memcpy(S_Table, in->S_Tbl, sizeof S_Table);
  std::memcpy(Jump_Table, in->Jump, sizeof(J_PIN) * static_cast<std::size_t>(jumps));
  Board = in->Brd_Stat;
  Today = in->Day_Stat;
  std::memcpy(Mask_Pin, in->Mask, sizeof(int16_t) * (MAX_MASK_PIN + 1));
  for (int i = 0; i < MASK_PIN_SIZE; ++i) {
    if (Mask_Pin[i] == -1) {
      if (i + 1 < MASK_PIN_SIZE) Mask_Pin[i + 1] = 0;
      break;
    }
  }

  int today = plat::Day_Of_Month();
  if (today != Setup.Brd.Date) {
    Today = INIT_STATIS;
    Setup.Brd.Date = static_cast<int16_t>(today);
  }
  if (Keep_Name) std::memcpy(Setup.Sys.Filename, dos_name, sizeof dos_name);
  My_In = 0;
  My_Pass[0] = '\0';
  if (ended_early) {
    char note[80];
    std::snprintf(note, sizeof note, "The file ends early: %d of %d steps read", steps_read,
                  static_cast<int>(Setup.Brd.Steps));
    plat::Msg_Comment_Text(note);
    plat::Add_Load_Note(note);
  }
  return 1;
}

long Get_File_Size() {
  // A count below 0 (a damaged board record) needs no space.
  long steps = Setup.Brd.Steps > 0 ? Setup.Brd.Steps : 0;
  long points = Setup.Brd.Points > 0 ? Setup.Brd.Points : 0;
  return 101L * steps + 4L * points + 282L;
}

int Save_File(const char* Filename) {
  // The file system that will hold the file, wherever its drive's root lies.
  long long free_bytes = plat::Free_Bytes_At(Filename);
  if (free_bytes < 0) {
    plat::Msg_Box(CMT_WRITE_FAIL);
    errno = ENOENT;
    return 0;
  }
  if (free_bytes <= Get_File_Size()) {
    plat::Msg_Box_Text(INSUFFICIENT_SPACE_MSG);
    errno = ENOSPC;
    return 0;
  }
  plat::Msg_Comment_Text("Saving");
  if (My_In != 0 || My_Pass[0] != '\0') {
    std::strncpy(Setup.Brd.Password, My_Pass, 4);
    Setup.Brd.Password[4] = '\0';
  }

  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(Get_File_Size()) + 8192);
  Put_Bytes(out, "4.00", 4);
  Put_Bytes(out, &Setup.Brd, sizeof(BRD));
  for (int i = 0; i < Setup.Brd.Steps && i < MAX_STEP; ++i)
    Put_Bytes(out, Step_Head[i] ? Step_Head[i] : &Init_Val, sizeof(S_DATA));
  Put_List(out, O_Table, O_TABLE_SIZE);
  Put_List(out, S_Table, S_TABLE_SIZE);
  for (int i = 0;; ++i) {
    if (i == JUMP_TABLE_SIZE) {
      Put_Word(out, -1);
      Put_Word(out, -1);
      break;
    }
    Put_Bytes(out, &Jump_Table[i], sizeof(J_PIN));
    if (Jump_Table[i].Pin1 == -1) break;
  }
  Put_Bytes(out, &Board, sizeof(STATIS));
  Put_Bytes(out, &Today, sizeof(STATIS));
  for (int i = 0; i < MASK_PIN_SIZE && Mask_Pin[i] != -1; ++i)
    if (Mask_Pin[i] != 0) Put_Word(out, Mask_Pin[i]);
  Put_Word(out, -1);
  Put_Word(out, -1);

  if (int err = plat::Replace_File(Filename, out.data(), out.size())) {
    plat::Msg_Box(CMT_WRITE_FAIL);
    errno = err;
    return 0;
  }
  Start_Time = Cur_Time = plat::Now();
  File_Be_Saved = 1;
  return 1;
}

int Merge_File(const char* Filename) {
  Program_File p;
  if (!Open_Program(Filename, &p)) return -1;
  File_Ptr& f = p.F;
  int ver = Read_Tag(f.get());
  if (ver == 0) {
    plat::Msg_Box(CMT_NOT_ICT);
    return CMT_NOT_ICT;
  }
  BRD brd = BRD_VAL;
  Read_Board(f.get(), ver, &brd);
  if (brd.Steps == 0 || brd.Steps + Setup.Brd.Steps > MAX_STEP) {
    plat::Msg_Box(CMT_MERGE_FULL);
    return CMT_MERGE_FULL;
  }
  plat::Msg_Comment_Text("Loading...");
  // Steps already held past Steps (a program of 0 steps keeps its blank entry 0).
  int at = Setup.Brd.Steps;
  for (int i = 0; i < brd.Steps; ++i) {
    S_DATA* s = (at == 0 && Step_Head[0]) ? Init_One_Step(Step_Head[0]) : Alloc_Step();
    Read_Step(f.get(), ver, s, false, 0);
    if (ver <= 310) {
      s->Today_Hi_Err = 0;
      s->Today_Lo_Err = 0;
    }
    if (at > 0 || !Step_Head[0] || s != Step_Head[0]) Step_Head[at] = s;
    ++at;
    ++Setup.Brd.Steps;
  }
  File_Be_Saved = 0;
  return 0;
}

void Backup_Name(const char* Filename, char* Out, int Size) {
  std::string n = Filename ? Filename : "";
  for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t sep = n.find_last_of("\\/:");
  std::size_t dot = n.rfind('.');
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) n.erase(dot);
  n += ".$$$";
  std::snprintf(Out, static_cast<std::size_t>(Size), "%s", n.c_str());
}

void Check_Backup() {
  if (Setup.Sys.Backup == 0) return;
  Cur_Time = plat::Now();
  if (Cur_Time - Start_Time < static_cast<std::time_t>(Setup.Sys.Backup) * 60) return;
  char name[sizeof Setup.Sys.Filename + 4];
  Backup_Name(Setup.Sys.Filename, name, sizeof name);
  // A backup must not hide unsaved changes.
  int saved = File_Be_Saved;
  Save_File(name);
  File_Be_Saved = saved;
  Start_Time = plat::Now();
}
