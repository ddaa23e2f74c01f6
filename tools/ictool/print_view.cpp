/*
 * Decodes a stream of printer bytes into marked-up text and raw bit-image bands, and can paint
 * those bands into a grey PNG. Print_View loads the whole file, a Reader walks it once from front
 * to back, and the finished page goes to the PNG writer. Printed characters pass through Text,
 * which first reports the bands gathered since the last text, so image notes land at their place
 * in the text.
 */
#include "ictool/print_view.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/graphics.h"

namespace {

// The printer's ohm sign (the reports' unit of resistance).
constexpr unsigned char PRINTER_OHM = 0xD5;

struct Reader {
  const std::string& B;
  Printed_Page P;
  bool Italic = false, Bold = false, Strike = false;
  int Image_Run = 0;  // bands since the last text

  bool Marked = false;  // "<b>" written for the emphasis now on

  void Text(const std::string& S) {
    if (Image_Run) {
      P.Text += "[bit image: " + std::to_string(Image_Run) + " band" + (Image_Run > 1 ? "s" : "") + "]\n";
      Image_Run = 0;
    }
    // Emphasis is marked where text is printed with it, not around bit images.
    if (!S.empty() && (Bold || Strike) && !Marked) {
      // Opened only when text arrives, so switching emphasis on and off with nothing between
      // leaves no empty pair of marks.
      P.Text += "<b>";
      Marked = true;
    }
    P.Text += S;
  }
  void Emphasis(bool* Flag, bool On) {
    *Flag = On;
    // Bold and double-strike share one mark, which closes when both are off: ESC E, ESC G, x, ESC
    // F, y, ESC H gives <b>xy</b>.
    if (!Bold && !Strike && Marked) {
      P.Text += "</b>";
      Marked = false;
    }
  }

  void Run() {
    for (size_t I = 0; I < B.size(); ++I) {
      const unsigned char C = static_cast<unsigned char>(B[I]);
      if (C != 27) {
        if (C == '\r') continue;
        // Tested before the general rule for high bytes, which would print it as <D5>.
        if (C == PRINTER_OHM) Text("\u03A9");
        else if (C >= 0x80 || (C < 0x20 && C != '\n' && C != '\t' && C != '\f')) {
          char Hex[8];
          std::snprintf(Hex, sizeof Hex, "<%02X>", C);
          Text(Hex);
        } else {
          Text(std::string(1, static_cast<char>(C)));
        }
        continue;
      }
      if (I + 1 >= B.size()) break;
      const char Code = B[++I];
      switch (Code) {
        case '4':
          if (!Italic) Text("<i>");
          Italic = true;
          break;
        case '5':
          if (Italic) Text("</i>");
          Italic = false;
          break;
        case 'E':
        case 'G':
          Emphasis(Code == 'E' ? &Bold : &Strike, true);
          break;
        case 'F':
        case 'H':
          Emphasis(Code == 'F' ? &Bold : &Strike, false);
          break;
        case '@':  // reset: plain text again
          if (Italic) Text("</i>");
          Italic = false;
          Bold = false;
          Emphasis(&Strike, false);
          break;
        case 'J':  // paper advance by n/216 inch: a new line outside the bit images
          if (I + 1 < B.size()) ++I;
          // Between bands the advance only moves to the next strip of the same picture; a line
          // break here would also end the run and split its count.
          if (Image_Run == 0) Text("\n");
          break;
        case 'K': {  // 8-pin single-density bit image of n1 + 256 n2 columns
          if (I + 2 >= B.size()) {
            I = B.size();
            break;
          }
          // For example n1 = 64 and n2 = 1 give 64 + 256 = 320 columns.
          const size_t N = static_cast<unsigned char>(B[I + 1]) + 256u * static_cast<unsigned char>(B[I + 2]);
          I += 2;
          // A file that ends inside a band keeps the columns it has.
          const size_t Have = std::min(N, B.size() - (I + 1));
          P.Bands.emplace_back(B.begin() + static_cast<long>(I + 1), B.begin() + static_cast<long>(I + 1 + Have));
          I += Have;
          ++Image_Run;
          break;
        }
        default: {
          Text(std::string("<ESC ") + Code + ">");
          break;
        }
      }
    }
    // Bands at the very end have no later text to report them; the empty string does so without
    // opening a mark.
    if (Image_Run) Text("");
  }
};

}  // namespace

Printed_Page Read_Printer_Bytes(const std::string& Bytes) {
  Reader R{Bytes, {}};
  R.Run();
  return R.P;
}

bool Write_Bands_Png(const Printed_Page& Page, const std::string& Path) {
  size_t W = 1;
  for (const auto& Band : Page.Bands) W = std::max(W, Band.size());
  const size_t H = 8 * std::max<size_t>(Page.Bands.size(), 1);
  std::vector<unsigned char> Grey(W * H, 255);
  // Band 1, column 5, value 0x81 blackens rows 8 and 15 of that column. Columns beyond a shorter
  // band stay white.
  for (size_t K = 0; K < Page.Bands.size(); ++K)
    for (size_t X = 0; X < Page.Bands[K].size(); ++X)
      for (int Pin = 0; Pin < 8; ++Pin)
        if (Page.Bands[K][X] & (0x80 >> Pin)) Grey[(8 * K + Pin) * W + X] = 0;
  return plat::Png_Write(Path, static_cast<int>(W), static_cast<int>(H), 8, Grey.data(), W);
}

int Print_View(const std::string& File, const std::string& Png, std::string* Out, std::string* Err) {
  std::ifstream In(File, std::ios::binary);
  if (!In) {
    *Err += "ictool: " + File + ": cannot open: " + std::strerror(errno) + "\n";
    return 2;
  }
  std::ostringstream S;
  S << In.rdbuf();
  const Printed_Page P = Read_Printer_Bytes(S.str());
  *Out += P.Text;
  // The text is already in Out by now, so it is delivered even when the picture fails.
  if (Png.empty()) return 0;
  if (P.Bands.empty()) {
    *Err += "ictool: " + File + ": no bit image to render\n";
    return 2;
  }
  if (!Write_Bands_Png(P, Png)) {
    *Err += "ictool: " + Png + ": cannot be written\n";
    return 2;
  }
  return 0;
}
