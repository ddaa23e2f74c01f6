// Start-up, the main loop and the ways out of the program.
#pragma once
#include <string>
#include <vector>

#include "app/command_line.h"

struct SCREEN {
  int Mode, Row, Col, St_Line, End_Line;
  std::string Path;  // current drive and directory at start
};
extern SCREEN Old_Scr;

constexpr const char* VERSION = "4.20";
constexpr const char* NONAME = "NONAME.ICT";

void Init_V_Color();
void Init_Global();
void Save_Old_Scr();
void Return_To_DOS();

// The start-up sequence after the command line: screen, defaults, ICT.CNF,
// text file, menu bar, tester cards, the program, the handlers.
void Initial_System(const COMMAND_LINE& Cl);
// The main loop; returns when the exit command has ended the program.
void Main_Loop();
int Run_Hot_Key(int Ch);

// Ctrl-Break (Ctrl-C): asks whether to end the program; "Y" ends it with status 1.
void Ctrl_Break();
// Device-level failure of a file operation: comment entry 1 and a key.
void Device_Error(int Err);

// How DOS_Shell starts the user's shell: the program and its argument 0.
// Default: $SHELL, else /bin/sh.
void Set_Shell_Program(const std::string& Path);

// The start of the user's shell so that the shell notice holds: the prompt
// ">> " and EXIT (or Exit) leaving like exit. bash gets a start file that
// runs the user's ~/.bashrc first; sh, dash, ksh and the like get it through
// ENV (after the user's own ENV file). Other shells start as they are, with
// PS1 in the environment; Knows_Exit is then false.
struct SHELL_START {
  std::vector<std::string> Argv, Env;
  std::string Rc_File;  // written by Prepare_Shell, removed by the caller
  bool Knows_Exit = false;
};
// Rc_Dir: where the start file is written. Returns false (and a plain start)
// when it cannot be written.
bool Prepare_Shell(const std::string& Prog, char** Environ, const std::string& Rc_Dir, SHELL_START* Out);
