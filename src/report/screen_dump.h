// The screen dump of the two graphic views (F7): the 640 x 480 graphics
// screen as a bit image on an 8-pin printer, in 80 bands of 8 screen columns,
// rotated so that the screen's width runs down the paper.
#pragma once

// Type: 0 the statistics chart, 1 the step histogram (the colour rule).
// The alternating dot of colour 12 in the chart rule.
extern int B_W_Pixel;

// Prints the dump when the printer is ready; otherwise does nothing.
void Prt_Scr(int Type);
// Sends the dump to the printer stream; stops at once on a printer error.
void Prt_Scr_Dot(int Type);
// The dots of band Line at screen row Dot: bit 7 is the pixel at x = 8 Line.
unsigned char Dot_Get_Bit_Ptr(int Line, int Dot, int Type);
