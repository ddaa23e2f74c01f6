// Test program files (.ICT): version 4.00 written, 6814/2.11/3.00/3.01/3.02/3.10 read.
#pragma once
#include <cstdint>
#include <cstdio>

// Comment entries shown by the file code.
constexpr int CMT_NEW_FILE = 6;     // "new program?" question
constexpr int CMT_MERGE_FULL = 27;  // merge refused: nothing to merge or too many steps
constexpr int CMT_WRITE_FAIL = 31;  // file does not open for writing / write failed
constexpr int CMT_NOT_ICT = 36;     // not a test program (or one that does not fit)

extern const char* const INSUFFICIENT_SPACE_MSG;  // "Insufficient disk space, press any key.."
extern const char* const NAME_TOO_LONG_MSG;
extern const char* const NOT_REGULAR_MSG;  // a directory, device or FIFO named as a program
extern const char* const TOO_LARGE_MSG;    // a file far larger than any program

// Version number of a tag ("4.00" -> 400), 0 for any other text.
int Get_Ver(const char* Ver_Str);

// Version of the file's tag (Get_Ver), 0 when it does not open or is not a program.
int File_Version(const char* Filename);

// Loads a test program; 1 when loaded, 0 when the file did not open, is not a
// regular file, its tag is not known, or its board record or tables do not fit
// the program's tables (nothing changed then). A file that ends early loads
// and the comment line says how many steps it held.
int Load_File(const char* Filename);

// Load_File for the tools: with Keep_Name false the name (a host path of any
// length) is not stored as the program's name and need not fit it.
int Load_Program(const char* Filename, bool Keep_Name);

// Writes the program as version 4.00; 1 when written, 0 otherwise (with the
// message shown, and errno the reason). Only a regular file, or a name where
// nothing exists, is replaced (see plat::Replace_File).
int Save_File(const char* Filename);

// Space a save is assumed to need.
long Get_File_Size();

// Reads an int16 list up to and including its -1 into Ptr (at most Capacity
// entries). The end of the file reads as -1. Returns the entries stored, or
// -1 when the list does not end within Capacity.
int Load_Point(FILE* F_Load, int16_t* Ptr, int Capacity);

// Writes an int16 list up to and including its -1 (at most Capacity entries;
// a -1 is written when none was found within them).
void Save_Point(FILE* F_Save, const int16_t* Ptr, int Capacity);

// Reads the steps of another program file and appends them.
// Returns 0 when merged, -1 when the file did not open, or the comment
// entry shown (CMT_NOT_ICT, CMT_MERGE_FULL) when it was refused.
int Merge_File(const char* Filename);

// The automatic backup, when its interval has passed.
void Check_Backup();

// Backup name of a program name: upper-cased, extension ".$$$".
void Backup_Name(const char* Filename, char* Out, int Size);
