// The file selector shared by Load, Save and Merge: a name field, the list
// of matching files and the list of subdirectories and drives. The DOS
// current directory follows the browsing and is put back when it closes.
#pragma once
#include <string>
#include <vector>

#include "ui/window.h"

struct SEL_FILE {
  TITLE Title;
  WIN Frame;
  SELECT F_List, D_List;
  MESSG F_Name, Dir;  // label positions
  std::string Name;   // file name or pattern ("*.ICT"), as the host names it
  std::string Path;   // current drive and directory, ending in "\", as the host names it
};

extern SEL_FILE File_Data;
extern CONFIRM Cofm_Data;
extern int Chg_Dir;
extern int All_Driver[27];

void Make_Sel_File(SEL_FILE* Sel);
void Remove_Sel_File(SEL_FILE* Sel);
// Type 0 chooses a file to read, 1 a name to write; *Pos is the focus (0 name,
// 1 files, 2 directories). 1 when chosen (Path + Name), 0 on Esc.
int Select_File(SEL_FILE* Sel, int Type, int* Pos);
int Input_Filename(SEL_FILE* Sel, int Type);
void Get_File(SEL_FILE* Sel);
void Get_Dir(SEL_FILE* Sel);
void Get_Driver(int* Drivers);
int Select_Item(SELECT* List, int Chg);
void Display_Sel(SELECT* List, int Item, int Row, int On);
void Make_Select(SELECT* List);
void Remove_Select(SELECT* List);

// The full names behind the list entries (the lists show them shortened).
const std::vector<std::string>& Sel_File_Names();
const std::vector<std::string>& Sel_Dir_Names();
// Shortens Name to Width characters for a list slot ("LONGNAME~").
std::string Slot_Text(const std::string& Name, int Width);
// A host name (UTF-8) as the selector shows it in code page 437: every
// character the code page has, the others (and bytes that are not UTF-8) as
// the mark 0xFE.
std::string Host_To_Cp437(const std::string& Name);
// Typed code page 437 text as a host name (UTF-8).
std::string Cp437_To_Host(const std::string& Text);
