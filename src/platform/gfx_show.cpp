/*
 * Prepares the graphics screen for display in a terminal, as a Kitty image, as Sixel data or as a
 * page of coloured text cells. The environment decides which of the three suits the terminal. The
 * text page reduces each cell to its dominant colours and then lays the recorded texts over them,
 * while the two image forms return escape sequences as strings for the caller to send. Everything
 * reads the current pixels and palette of the graphics layer, so the result shows the screen at
 * the moment of the call.
 */
#include "platform/gfx_show.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"

namespace plat {

namespace {

bool Has(const char* S, const char* Part) { return S && std::strstr(S, Part); }
bool Set(const char* S) { return S && *S; }

// Squared distance of two 8-bit colours.
long Distance(unsigned long A, unsigned long B) {
  long D = 0;
  for (int Shift = 0; Shift <= 16; Shift += 8) {
    const long C = static_cast<long>((A >> Shift) & 0xFF) - static_cast<long>((B >> Shift) & 0xFF);
    D += C * C;
  }
  return D;
}

// The default palette packs 6-bit components with red lowest, so they are scaled to 8 bits and
// reordered: 0x00002A has red 42, which becomes 170 and gives 0xAA0000.
unsigned long Default_Rgb8(int I) {
  const long V = Gfx_Default_Palette(I);
  const unsigned long R = (V & 0x3F) * 255 / 63, G = ((V >> 8) & 0x3F) * 255 / 63, B = ((V >> 16) & 0x3F) * 255 / 63;
  return R << 16 | G << 8 | B;
}

// The colour index that holds most pixels of the rectangle; Skip (-1: none)
// is not counted. A thin line (at least a tenth of the pixels) shows over the
// background (colour 0) it crosses.
int Area_Colour(int X1, int Y1, int X2, int Y2, int Skip) {
  const unsigned char* F = Gfx_Pixels();
  int Count[Gfx_Colours] = {};
  int Total = 0;
  for (int Y = Y1; Y < Y2; ++Y)
    for (int X = X1; X < X2; ++X) {
      const int C = F[Y * Gfx_Width + X] & 0x0F;
      if (C == Skip) continue;
      ++Count[C];
      ++Total;
    }
  // The starting candidate must not be the skipped colour. The strict comparison below lets the
  // lower index win a tie.
  int Best = Skip == 0 ? 1 : 0;
  for (int C = 0; C < Gfx_Colours; ++C)
    if (C != Skip && Count[C] > Count[Best]) Best = C;
  if (Best == 0) {
    int Line = -1;
    for (int C = 1; C < Gfx_Colours; ++C)
      if (C != Skip && Count[C] * 10 >= Total && Count[C] > 0 && (Line < 0 || Count[C] > Count[Line])) Line = C;
    if (Line >= 0) Best = Line;
  }
  // Total is 0 when every pixel had the skipped colour; the background is then the answer.
  return Total == 0 ? 0 : Best;
}

const char Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string To_Base64(const std::string& In) {
  std::string Out;
  for (std::size_t I = 0; I < In.size(); I += 3) {
    // Three bytes form 24 bits, read out as four 6-bit digits. Missing bytes count as zero and
    // their digits become '=': "M" gives "TQ==".
    unsigned V = static_cast<unsigned char>(In[I]) << 16;
    if (I + 1 < In.size()) V |= static_cast<unsigned char>(In[I + 1]) << 8;
    if (I + 2 < In.size()) V |= static_cast<unsigned char>(In[I + 2]);
    Out += Base64[V >> 18 & 63];
    Out += Base64[V >> 12 & 63];
    Out += I + 1 < In.size() ? Base64[V >> 6 & 63] : '=';
    Out += I + 2 < In.size() ? Base64[V & 63] : '=';
  }
  return Out;
}

}  // namespace

Gfx_Show_Kind Gfx_Show_Guess_From(const char* Override, const char* Term, const char* Term_Program,
                                  const char* Kitty_Window, const char* Tmux) {
  if (Set(Override)) {
    if (std::strcmp(Override, "kitty") == 0) return Gfx_Show_Kitty;
    if (std::strcmp(Override, "sixel") == 0) return Gfx_Show_Sixel;
    // Any other non-empty override selects text, whatever the terminal is.
    return Gfx_Show_Text;
  }
  // Multiplexers are tested before the terminal names, since variables such as KITTY_WINDOW_ID can
  // be inherited from the terminal outside.
  if (Set(Tmux) || Has(Term, "screen") || Has(Term, "tmux")) return Gfx_Show_Text;
  if (Set(Kitty_Window) || Has(Term, "kitty") || Has(Term, "ghostty") || Has(Term_Program, "WezTerm") ||
      Has(Term_Program, "ghostty"))
    return Gfx_Show_Kitty;
  if (Has(Term, "mlterm") || Has(Term, "foot") || Has(Term, "yaft") || Has(Term, "sixel") ||
      Has(Term_Program, "iTerm") || Has(Term_Program, "mintty"))
    return Gfx_Show_Sixel;
  return Gfx_Show_Text;
}

Gfx_Show_Kind Gfx_Show_Guess() {
  return Gfx_Show_Guess_From(std::getenv("TEV_GRAPHICS"), std::getenv("TERM"), std::getenv("TERM_PROGRAM"),
                             std::getenv("KITTY_WINDOW_ID"), std::getenv("TMUX"));
}

// Picks the default colour nearest to the entry's current palette value, because the page's
// attributes hold default colour numbers; a tie keeps the lower index.
int Gfx_Text_Colour(int Index) {
  const unsigned long Rgb = Gfx_Palette_Rgb8(Index);
  int Best = 0;
  for (int I = 1; I < Gfx_Colours; ++I)
    if (Distance(Rgb, Default_Rgb8(I)) < Distance(Rgb, Default_Rgb8(Best))) Best = I;
  return Best;
}

// Page must have room for Gfx_Text_Rows + 1 rows of 80 character and attribute pairs; the extra
// row takes the comment.
void Gfx_Text_Page(unsigned char* Page, const std::string& Comment) {
  constexpr int Cell_W = Gfx_Width / 80, Cell_H = Gfx_Height / Gfx_Text_Rows;
  int Map[Gfx_Colours];
  for (int I = 0; I < Gfx_Colours; ++I) Map[I] = Gfx_Text_Colour(I);
  for (int Row = 0; Row < Gfx_Text_Rows; ++Row)
    for (int Col = 0; Col < 80; ++Col) {
      const int X = Col * Cell_W, Y = Row * Cell_H;
      const int Top = Map[Area_Colour(X, Y, X + Cell_W, Y + Cell_H / 2, -1)];
      const int Bottom = Map[Area_Colour(X, Y + Cell_H / 2, X + Cell_W, Y + Cell_H, -1)];
      unsigned char* P = Page + 2 * (Row * 80 + Col);
      // 0xDF is the upper half block of code page 437: the foreground paints the top half and the
      // background the bottom. Top 4 over bottom 1 gives the attribute 0x14.
      P[0] = Top == Bottom ? ' ' : 0xDF;
      P[1] = static_cast<unsigned char>(Top | Bottom << 4);
    }
  // Texts at the cell that holds the middle of their first glyph; the ground
  // is the cell's colour without the text's own pixels.
  for (const Gfx_Text_Record& R : Gfx_Texts()) {
    const int Row = (R.Y + R.Height / 2) / Cell_H;
    if (Row < 0 || Row >= Gfx_Text_Rows) continue;
    // Adding half a cell rounds to the nearest column: with 8-pixel cells a text at X = 12 starts
    // in column 2.
    int Col = (R.X + Cell_W / 2) / Cell_W;
    for (unsigned char Ch : R.Text) {
      // A space keeps the picture in its cell but still advances the column, as do characters off
      // the page.
      if (Col >= 0 && Col < 80 && Ch != ' ') {
        const int X = Col * Cell_W, Y = Row * Cell_H;
        const int Ground = Map[Area_Colour(X, Y, X + Cell_W, Y + Cell_H, R.Colour)];
        unsigned char* P = Page + 2 * (Row * 80 + Col);
        P[0] = Ch;
        P[1] = static_cast<unsigned char>(Map[R.Colour] | Ground << 4);
      }
      ++Col;
    }
  }
  unsigned char* Last = Page + 2 * 80 * Gfx_Text_Rows;
  for (int Col = 0; Col < 80; ++Col) {
    // The comment is cut at 80 characters, and a shorter one is padded so that the whole row is
    // overwritten.
    Last[2 * Col] = Col < static_cast<int>(Comment.size()) ? static_cast<unsigned char>(Comment[Col]) : ' ';
    Last[2 * Col + 1] = 0x70;
  }
}

std::string Gfx_Png_Name() {
  char Buf[32];
  // The number wraps to stay at four digits: screen 10012 gives GFX0012.PNG.
  std::snprintf(Buf, sizeof Buf, "GFX%04lu.PNG", Gfx_Screens() % 10000);
  return Buf;
}

std::string Gfx_Kitty_Image(const std::string& Png_Bytes) {
  const std::string Data = To_Base64(Png_Bytes);
  std::string Out = "\x1b[H";
  // 4096 is a multiple of 4, so no base64 group is split between chunks. Only the first chunk
  // carries the image settings; m=1 announces that another follows.
  for (std::size_t I = 0; I < Data.size(); I += 4096) {
    const bool More = I + 4096 < Data.size();
    Out += "\x1b_G";
    if (I == 0) Out += "a=T,f=100,i=1,q=2,C=1,c=80,r=" + std::to_string(Gfx_Text_Rows) + ",";
    Out += More ? "m=1;" : "m=0;";
    Out += Data.substr(I, 4096);
    Out += "\x1b\\";
  }
  return Out;
}

std::string Gfx_Kitty_Delete() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

std::string Gfx_Sixel_Image() {
  const unsigned char* F = Gfx_Pixels();
  std::string Out = "\x1b[H\x1bP0;1;0q\"1;1;640;480";
  char Buf[48];
  for (int I = 0; I < Gfx_Colours; ++I) {
    const unsigned long C = Gfx_Palette_Rgb8(I);
    // Sixel colour components are percentages, so 170 becomes 66.
    std::snprintf(Buf, sizeof Buf, "#%d;2;%lu;%lu;%lu", I, (C >> 16 & 0xFF) * 100 / 255, (C >> 8 & 0xFF) * 100 / 255,
                  (C & 0xFF) * 100 / 255);
    Out += Buf;
  }
  for (int Band = 0; Band < Gfx_Height; Band += 6) {
    bool First = true;
    for (int C = 0; C < Gfx_Colours; ++C) {
      std::string Row;
      bool Any = false;
      int Run = 0;
      char Run_Ch = 0;
      auto Put = [&] {
        if (Run == 0) return;
        // A run of up to three characters is no longer written out than as a repeat count.
        if (Run > 3) {
          std::snprintf(Buf, sizeof Buf, "!%d%c", Run, Run_Ch);
          Row += Buf;
        } else {
          Row.append(static_cast<std::size_t>(Run), Run_Ch);
        }
      };
      for (int X = 0; X < Gfx_Width; ++X) {
        int Bits = 0;
        for (int B = 0; B < 6 && Band + B < Gfx_Height; ++B)
          if (F[(Band + B) * Gfx_Width + X] == C) Bits |= 1 << B;
        Any = Any || Bits;
        // Each bit is one pixel of the column, the top one lowest: no pixels give '?', all six
        // give '~'.
        const char Ch = static_cast<char>(63 + Bits);
        if (Ch == Run_Ch) {
          ++Run;
        } else {
          Put();
          Run_Ch = Ch;
          Run = 1;
        }
      }
      if (!Any) continue;
      Put();
      // '$' returns to the left edge of the same band, so the next colour is laid over it; the '-'
      // after the loop moves down to the next band.
      if (!First) Out += '$';
      First = false;
      Out += "#" + std::to_string(C) + Row;
    }
    Out += '-';
  }
  Out += "\x1b\\";
  return Out;
}

}  // namespace plat
