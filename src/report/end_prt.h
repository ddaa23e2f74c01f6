// The trailer that ends every printed report.
#pragma once

// Feed_No line feeds (at most twelve; a larger setting pads with blanks to
// its width) on Conout, then every stream flushed.
void End_Prt();
