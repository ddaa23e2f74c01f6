/*
 * Picks the speaker or the printer port by port number; a write to another port is dropped and a
 * read of one gives 0xFF.
 */
#include "platform/pc_ports.h"

#include "platform/printer_port.h"
#include "platform/sound.h"

namespace plat {

void Pc_Outp(int Port, int Value) {
  if (Port == 0x42 || Port == 0x43 || Port == 0x61) return Speaker_Outp(Port, Value);
  if (Port >= Lpt1_Base && Port <= Lpt1_Base + 2) return Lpt_Outp(Port, Value);
}

int Pc_Inp(int Port) {
  if (Port == 0x42 || Port == 0x43 || Port == 0x61) return Speaker_Inp(Port);
  if (Port >= Lpt1_Base && Port <= Lpt1_Base + 2) return Lpt_Inp(Port);
  return 0xFF;
}

}  // namespace plat
