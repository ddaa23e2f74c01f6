// The PC's own I/O ports that the user-interface kernel drives: the speaker
// timer and gate (0x42, 0x43, 0x61) and the parallel port (0x378-0x37A).
// Tester cards have their own port interface.
#pragma once

namespace plat {
void Pc_Outp(int Port, int Value);
int Pc_Inp(int Port);
}  // namespace plat
