// ictool print-view: a printer sink file as text, and its bit-image bands as
// a PNG picture of the paper.
#pragma once
#include <string>
#include <vector>

// The printer's bytes taken apart: the text with the escape sequences
// stripped (italics as <i>...</i>, emphasis and double-strike as <b>...</b>),
// and the dots of the bit-image bands.
struct Printed_Page {
  std::string Text;
  // Each band: 8 rows of dots (pin 1, bit 7, on top), one byte per column.
  std::vector<std::vector<unsigned char>> Bands;
};
Printed_Page Read_Printer_Bytes(const std::string& Bytes);

// The bands one below the other, each 8 dot rows high and as wide as its
// columns: a black pixel for every dot, white elsewhere (8-bit grey PNG).
bool Write_Bands_Png(const Printed_Page& Page, const std::string& Path);

// The command: 0 done, 2 the file cannot be read, has no bit image for
// --png, or the picture cannot be written.
int Print_View(const std::string& File, const std::string& Png, std::string* Out, std::string* Err);
