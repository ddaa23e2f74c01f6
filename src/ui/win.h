// A window's rectangle, colours, shadow, border and the save area of what it
// covers: the screen saves and restores it, the window code draws it.
#pragma once

// Fields hold char values in ints: -1 and 255 both mean "none" for Shadow
// and Border.
struct WIN {
  int St_X, St_Y, End_X, End_Y;
  int Color, Hot_Color;
  int Shadow;   // -1 none, 0 default, else the shadow attribute
  int Border;   // -1 none, 0-3 border style
  unsigned short* Mem_Ptr;  // save area; null while closed
};
