/*
 * Gets the kernel's permission for a range of ports and returns a backend whose accesses are
 * single port instructions.
 */
#include "platform/port_real.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>

#include <cerrno>
#include <cstring>
#endif

namespace plat {

#if defined(__x86_64__) || defined(__i386__)
namespace {
constexpr unsigned long First_Port = 0x100;
// The range ends at 0x100 + 0x300 - 1 = 0x3FF; the processor faults on a port without permission.
constexpr unsigned long Port_Count = 0x300;

class Real_Ports : public Port_IO {
 public:
  // Linux keeps this permission per thread, so the object belongs to the thread that opened it.
  ~Real_Ports() override { ioperm(First_Port, Port_Count, 0); }
  uint8_t In8(uint16_t Port) override { return inb(Port); }
  uint16_t In16(uint16_t Port) override { return inw(Port); }
  // The sys/io.h calls take the value first, the reverse of this interface.
  void Out8(uint16_t Port, uint8_t Value) override { outb(Value, Port); }
  void Out16(uint16_t Port, uint16_t Value) override { outw(Value, Port); }
};
}  // namespace

std::unique_ptr<Port_IO> Open_Real_Ports(std::string* Error) {
  if (ioperm(First_Port, Port_Count, 1) != 0) {
    if (Error) *Error = std::string("ioperm: ") + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<Real_Ports>();
}
#else
std::unique_ptr<Port_IO> Open_Real_Ports(std::string* Error) {
  if (Error) *Error = "real ports need an x86 processor";
  return nullptr;
}
#endif

}  // namespace plat
