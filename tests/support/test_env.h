// Test helpers shared by every suite.
#pragma once
#include <string>

namespace tev_test {

// A fresh temporary directory, removed with its contents when the object goes.
class Temp_Dir {
 public:
  Temp_Dir();
  ~Temp_Dir();
  Temp_Dir(const Temp_Dir&) = delete;
  Temp_Dir& operator=(const Temp_Dir&) = delete;
  const std::string& Path() const { return Path_; }
  std::string File(const std::string& Name) const { return Path_ + "/" + Name; }

 private:
  std::string Path_;
};

// Writes or reads a whole host file.
void Write_File(const std::string& Path, const std::string& Bytes);
std::string Read_File(const std::string& Path);
bool File_Exists(const std::string& Path);

}  // namespace tev_test
