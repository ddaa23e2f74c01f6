// Frames of the main screen: any frame of the text resource file, and the
// status frame with the board's figures.
#pragma once

// The lines of frame N (null-ended), or null when the text file gives none.
using Frame_Lookup = const char* const* (*)(int Frame_No);
// Installed by the text resource loader; until then every frame is absent.
void Set_Frame_Lookup(Frame_Lookup Fn);
const char* const* Frame_Lines(int Frame_No);

// Writes each line of Frame at (Col, Row), (Col, Row + 1), ... in Color.
void Disp_Any_Frame(int Col, int Row, int Color, const char* const* Frame);

// Frame 0 with the board name and its figures (points, steps, groups,
// thresholds, failure view, printing) at (St_Col, St_Row).
void Disp_Status_Frame(int St_Col, int St_Row);

// Frame 7 with the failure rates of the board and the day (test screen).
void Disp_Percent_Frame(int St_Col, int St_Row);
// Frame 1, characters only, with the group numbers when the panel has more than one.
void Disp_Test_Frame(int Col, int Row);
