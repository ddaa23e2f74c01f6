// Set_Adj_Vol without its read-back loop: the trim measures the source output
// through the A/D converter, which comes with the measuring functions. Until
// then the DAC keeps the code it was given and the nominal level is returned.
#include "hw/ict_bus.h"
#include "hw/source.h"

int Set_Adj_Vol(int Port, int Vol, int* Src_Gain, int* Off_Gain) {
  ICT_Outp(Port, *Src_Gain);
  if (Port == 6 && Off_Gain) ICT_Outp(0x05, *Off_Gain);
  int Zero = Port == 6 ? Zero_S_DCV : Port == 4 ? Zero_I_DCV : 0;
  return Src_Gain == &Zero_S_DCV || Src_Gain == &Zero_I_DCV ? 0 : (*Src_Gain - Zero) * 97;
}
