// A reader of S-expressions: lists in parentheses, bare atoms and quoted
// strings (with backslash escapes), each with the line it starts on.
#pragma once
#include <string>
#include <vector>

namespace gen {

struct Sexp {
  bool List = false;
  std::string Atom;  // an atom's text (quotes removed)
  std::vector<Sexp> Items;
  int Line = 0;

  // The head atom of a list ("" for an atom or an empty list).
  std::string Head() const;
  // The first child list whose head is H, or null.
  const Sexp* Find(const char* H) const;
  // Every child list whose head is H.
  std::vector<const Sexp*> All(const char* H) const;
  // The atom after the head of the child list H ("(ref R1)" -> "R1"); "" when none.
  std::string Value_Of(const char* H) const;
};

// Parses one expression filling the whole text (blanks around it allowed).
// False with the line and reason of the first fault.
bool Parse_Sexp(const std::string& Text, Sexp* Out, int* Err_Line, std::string* Err);

}  // namespace gen
