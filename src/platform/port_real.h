// Real x86 ports through Linux ioperm/inb/outb, for a PC that carries the
// tester cards (needs CAP_SYS_RAWIO or root). Only built into x86 programs;
// it cannot be exercised on machines without the cards.
#pragma once
#include <memory>
#include <string>

#include "platform/port_io.h"

namespace plat {

// Opens the ports 0x100-0x3FF; nullptr with a reason in Error when the
// platform has no port instructions or the permission is refused.
std::unique_ptr<Port_IO> Open_Real_Ports(std::string* Error);

}  // namespace plat
