// The pin map: 16 rows of 64 fixture points with rulers, short groups shown
// by letters and masked pins by "*".
#pragma once

// Grid, rulers and a "." for every point of the board.
void Disp_Map_Frame(int Col, int Row);

// Writes Sign at the pin's cell, or with Sign -1 returns the character shown
// there. Pin 0 and pins beyond the board's points are ignored (0 returned).
int Pin_Sign(int Col, int Row, int Pin, int Sign);

// Letters the short groups of S_Tbl (groups ended by 0, the table by -1;
// may be null) and marks the masked pins.
void Disp_Os_Link(int Col, int Row, const short* S_Tbl);
