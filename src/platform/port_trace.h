// A recorder that sits in front of another port backend and logs every
// access with its virtual time, in memory and optionally as lines in a file:
//   <time in ns> <R|W><8|16> <port hex> <value hex>
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/port_io.h"
#include "platform/vclock.h"

namespace plat {

struct Port_Access {
  VTime Time;
  bool Write;
  uint8_t Width;  // 8 or 16
  uint16_t Port;
  uint16_t Value;
  bool operator==(const Port_Access&) const = default;
};

class Port_Trace : public Port_IO {
 public:
  explicit Port_Trace(Port_IO* Inner) : Inner_(Inner) {}
  ~Port_Trace() override;
  Port_Trace(const Port_Trace&) = delete;
  Port_Trace& operator=(const Port_Trace&) = delete;

  uint8_t In8(uint16_t Port) override;
  uint16_t In16(uint16_t Port) override;
  uint8_t In8_Once(uint16_t Port) override;
  void Out8(uint16_t Port, uint8_t Value) override;
  void Out16(uint16_t Port, uint16_t Value) override;

  // Also writes every access to Path; false when the file cannot be made.
  bool Open_File(const std::string& Path);
  void Close_File();
  // Keeps at most Limit accesses in memory (0 = none, the file still gets all).
  void Set_Memory_Limit(size_t Limit) { Limit_ = Limit; }

  const std::vector<Port_Access>& Log() const { return Log_; }
  void Clear() { Log_.clear(); }
  static std::string Format(const Port_Access& A);

 private:
  void Add(const Port_Access& A);
  Port_IO* Inner_;
  std::vector<Port_Access> Log_;
  size_t Limit_ = SIZE_MAX;
  std::FILE* File_ = nullptr;
};

}  // namespace plat
