// A small streaming JSON writer for the tool's output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Json_Writer {
 public:
  explicit Json_Writer(std::string* Out) : Out_(Out) {}
  void Begin_Object();
  void End_Object();
  void Begin_Array();
  void End_Array();
  void Key(const char* K);
  void Str(const std::string& S);  // bytes as code page 437, written as UTF-8
  void Num(long long V);
  void Real(double V);
  void Hex(const void* Data, std::size_t Size);
  void Bool(bool V);
  void Null();

 private:
  void Sep();
  std::string* Out_;
  std::vector<bool> First_;  // per open level: no element written yet
  bool After_Key_ = false;
};

// UTF-8 text of a code page 437 byte.
std::string Cp437_To_Utf8(unsigned char C);
