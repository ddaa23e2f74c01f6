// The graphics screen: framebuffer, palette, viewport, window and drawing.
#include "platform/graphics.h"

#include <cmath>
#include <cstring>

#include "platform/gfx_font.h"
#include "platform/state.h"

namespace plat {

// Rows points at the first byte of a two-dimensional table, so Gfx_Out_Text can find any glyph by
// flat arithmetic from the character code and the height.
const Gfx_Font Gfx_Large_Font = {Gfx_Font_Width, Gfx_Font_Large_Height, &Gfx_Font_Large_Data[0][0]};
const Gfx_Font Gfx_Small_Font = {Gfx_Font_Width, Gfx_Font_Small_Height, &Gfx_Font_Small_Data[0][0]};

namespace {

// The usual 16-colour adapter palette: the low-intensity colours at 0x2A,
// brown with green at half, the bright ones with 0x15 added to every channel.
constexpr long Default_Palette[Gfx_Colours] = {
    Gfx_Rgb(0x00, 0x00, 0x00), Gfx_Rgb(0x00, 0x00, 0x2A), Gfx_Rgb(0x00, 0x2A, 0x00),
    Gfx_Rgb(0x00, 0x2A, 0x2A), Gfx_Rgb(0x2A, 0x00, 0x00), Gfx_Rgb(0x2A, 0x00, 0x2A),
    Gfx_Rgb(0x2A, 0x15, 0x00), Gfx_Rgb(0x2A, 0x2A, 0x2A), Gfx_Rgb(0x15, 0x15, 0x15),
    Gfx_Rgb(0x15, 0x15, 0x3F), Gfx_Rgb(0x15, 0x3F, 0x15), Gfx_Rgb(0x15, 0x3F, 0x3F),
    Gfx_Rgb(0x3F, 0x15, 0x15), Gfx_Rgb(0x3F, 0x15, 0x3F), Gfx_Rgb(0x3F, 0x3F, 0x15),
    Gfx_Rgb(0x3F, 0x3F, 0x3F)};

// One byte a pixel, row by row: screen pixel (X, Y) is at Y * Gfx_Width + X and holds a colour
// index, so a palette change recolours the picture without touching this array.
unsigned char Frame[Gfx_Height * Gfx_Width];
long Palette[Gfx_Colours];
bool Active = false;
int Mode = Gfx_Mode_Default;
int View_X1, View_Y1, View_X2, View_Y2;  // screen pixels, inclusive
bool Window = false;
double Win_X1, Win_Y1, Win_X2, Win_Y2;
bool Win_Y_Up = false;
int Colour = 15;
int Pos_X = 0, Pos_Y = 0;  // viewport pixels
bool Fonts_Registered = false;
const Gfx_Font* Font = nullptr;
unsigned long Changes = 0;
unsigned long Screens = 0;
std::vector<Gfx_Text_Record> Texts;

// Texts whose cell box lies inside the screen rectangle are gone (cleared or
// painted over).
void Drop_Texts(int X1, int Y1, int X2, int Y2) {
  // A text goes only when its whole box is covered. Five characters at X = 100 span columns 100 to
  // 139, so a rectangle ending at column 138 leaves the record in place.
  std::vector<Gfx_Text_Record> Kept;
  for (auto& R : Texts) {
    const int W = static_cast<int>(R.Text.size()) * 8;
    if (!(R.X >= X1 && R.Y >= Y1 && R.X + W - 1 <= X2 && R.Y + R.Height - 1 <= Y2)) Kept.push_back(R);
  }
  Texts.swap(Kept);
}

void Full_Viewport() {
  View_X1 = 0;
  View_Y1 = 0;
  View_X2 = Gfx_Width - 1;
  View_Y2 = Gfx_Height - 1;
}

// Goes further than entering a graphics mode does: fonts are unregistered as well and both
// counters start again from 0.
void Reset() {
  std::memset(Frame, 0, sizeof Frame);
  std::memcpy(Palette, Default_Palette, sizeof Palette);
  Active = false;
  Mode = Gfx_Mode_Default;
  Full_Viewport();
  Window = false;
  Win_Y_Up = false;
  Colour = 15;
  Pos_X = Pos_Y = 0;
  Fonts_Registered = false;
  Font = nullptr;
  Changes = 0;
  Screens = 0;
  Texts.clear();
}
// The constant exists for its initialiser, which hands Reset over during static initialisation.
const bool Registered = Register_Reset(&Reset, 0);

// The bounds are tested before the cast because converting an out-of-range double to int is
// undefined. The 16-bit limit also keeps the sums in Plot and Fill and the doubled error in Line
// within int.
int Clamp16(double V) {
  if (!(V >= -32768.0)) return -32768;  // NaN too
  if (V > 32767.0) return 32767;
  return (int)V;
}

// A small allowance so that a product like 41 * 480 / 728 that should be a
// whole number is not floored one below it.
constexpr double Floor_Slack = 1e-9;

// With a 640-pixel viewport and a window from 0 to 100, X = 50 gives 320 and X = 100 gives 640,
// one past the last column. A window with X1 > X2 mirrors the picture, since both differences
// change sign. The divisor is not zero because Gfx_Set_Window refuses equal edges.
int To_Px(double X) {
  if (!Window) return Clamp16(std::floor(X + Floor_Slack));
  double W = View_X2 - View_X1 + 1;
  return Clamp16(std::floor((X - Win_X1) * W / (Win_X2 - Win_X1) + Floor_Slack));
}

int To_Py(double Y) {
  if (!Window) return Clamp16(std::floor(Y + Floor_Slack));
  double H = View_Y2 - View_Y1 + 1;
  // Y_Up measures down from Win_Y2 instead. For a window from 0 to 10 over 480 rows, Y = 10 gives
  // row 0 and Y = 2.5 gives 7.5 * 480 / 10 = 360.
  double From = Win_Y_Up ? Win_Y2 - Y : Y - Win_Y1;
  return Clamp16(std::floor(From * H / (Win_Y2 - Win_Y1) + Floor_Slack));
}

// One pixel at viewport coordinates, clipped to the viewport.
inline void Plot(int X, int Y) {
  int Sx = View_X1 + X, Sy = View_Y1 + Y;
  if (Sx < View_X1 || Sx > View_X2 || Sy < View_Y1 || Sy > View_Y2) return;
  Frame[Sy * Gfx_Width + Sx] = (unsigned char)Colour;
}

// Rows Y1-Y2 of columns X1-X2 (viewport pixels) after clipping.
void Fill(int X1, int Y1, int X2, int Y2, int C) {
  // Corners must come in ascending order, as nothing is swapped here. An area wholly outside the
  // viewport ends up with its limits crossed and paints nothing.
  int Sx1 = View_X1 + X1, Sx2 = View_X1 + X2, Sy1 = View_Y1 + Y1, Sy2 = View_Y1 + Y2;
  if (Sx1 < View_X1) Sx1 = View_X1;
  if (Sx2 > View_X2) Sx2 = View_X2;
  if (Sy1 < View_Y1) Sy1 = View_Y1;
  if (Sy2 > View_Y2) Sy2 = View_Y2;
  for (int Y = Sy1; Y <= Sy2; ++Y)
    if (Sx1 <= Sx2) std::memset(&Frame[Y * Gfx_Width + Sx1], C, Sx2 - Sx1 + 1);
}

void Line(int X0, int Y0, int X1, int Y1) {
  // Dy is kept zero or negative so that one error term serves every direction. From (0, 0) to (3,
  // 1), Dx = 3, Dy = -1 and Err starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
  int Dx = X1 > X0 ? X1 - X0 : X0 - X1, Sx = X0 < X1 ? 1 : -1;
  int Dy = Y1 > Y0 ? Y0 - Y1 : Y1 - Y0, Sy = Y0 < Y1 ? 1 : -1;
  int Err = Dx + Dy;
  for (;;) {
    Plot(X0, Y0);
    if (X0 == X1 && Y0 == Y1) return;
    // Taken once, before Err changes, so both tests judge the same error; when both pass, the step
    // is diagonal.
    int E2 = 2 * Err;
    if (E2 >= Dy) {
      Err += Dy;
      X0 += Sx;
    }
    if (E2 <= Dx) {
      Err += Dx;
      Y0 += Sy;
    }
  }
}

int Hold(int V, int Lo, int Hi) { return V < Lo ? Lo : V > Hi ? Hi : V; }

}  // namespace

bool Gfx_Set_Mode(int New_Mode) {
  if (New_Mode == Gfx_Mode_Default) {
    // Frame, palette and texts are left alone, so Gfx_Pixels still gives the last picture after
    // the return to text mode.
    Active = false;
    Mode = Gfx_Mode_Default;
    ++Changes;
    return true;
  }
  if (New_Mode != Gfx_Mode_Vres16 && New_Mode != Gfx_Mode_Max_Res) return false;
  Active = true;
  // A request for the highest resolution is recorded as this mode too, and Gfx_Get_Config reports
  // it so.
  Mode = Gfx_Mode_Vres16;
  std::memset(Frame, 0, sizeof Frame);
  std::memcpy(Palette, Default_Palette, sizeof Palette);
  Full_Viewport();
  Window = false;
  Colour = 15;
  Pos_X = Pos_Y = 0;
  Texts.clear();
  ++Screens;
  ++Changes;
  return true;
}

bool Gfx_Active() { return Active; }

Gfx_Config Gfx_Get_Config() {
  Gfx_Config C{};
  C.X_Pixels = Active ? Gfx_Width : 0;
  C.Y_Pixels = Active ? Gfx_Height : 0;
  C.Colours = Active ? Gfx_Colours : 0;
  C.Mode = Mode;
  C.Adapter = Gfx_Vga;
  return C;
}

long Gfx_Default_Palette(int Index) {
  return Index >= 0 && Index < Gfx_Colours ? Default_Palette[Index] : -1;
}

long Gfx_Palette(int Index) { return Index >= 0 && Index < Gfx_Colours ? Palette[Index] : -1; }

bool Gfx_Set_Palette(int Index, long Value) {
  if (Index < 0 || Index >= Gfx_Colours) return false;
  // The mask keeps six bits per channel and makes each stored value non-negative, so -1 from
  // Gfx_Palette can only mean a bad index.
  Palette[Index] = Value & 0x3F3F3F;
  ++Changes;
  return true;
}

void Gfx_Reset_Palette() {
  std::memcpy(Palette, Default_Palette, sizeof Palette);
  ++Changes;
}

void Gfx_Set_Bk_Color(long Value) { Gfx_Set_Palette(0, Value); }

unsigned long Gfx_Palette_Rgb8(int Index) {
  long V = Gfx_Palette(Index);
  if (V < 0) return 0;
  // Scales 0-63 to 0-255: 0x2A is 42, and 42 * 255 / 63 = 170. The return below also reverses the
  // channel order, as red sits in the low bits of a palette value.
  auto Eight = [](long Six) { return (unsigned long)(Six * 255 / 63); };
  return Eight(V & 0x3F) << 16 | Eight(V >> 8 & 0x3F) << 8 | Eight(V >> 16 & 0x3F);
}

void Gfx_Set_Viewport(int X1, int Y1, int X2, int Y2) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  // Each edge is held separately, so a viewport is at least one pixel wide and high: columns 700
  // to 800 become the single column 639. This is what keeps the writes of Plot and Fill inside
  // Frame.
  View_X1 = Hold(X1, 0, Gfx_Width - 1);
  View_X2 = Hold(X2, 0, Gfx_Width - 1);
  View_Y1 = Hold(Y1, 0, Gfx_Height - 1);
  View_Y2 = Hold(Y2, 0, Gfx_Height - 1);
}

void Gfx_Reset_Viewport() { Full_Viewport(); }

bool Gfx_Set_Window(double X1, double Y1, double X2, double Y2, bool Y_Up) {
  // NaN passes the inequality tests, so the isfinite checks are needed to refuse it. All checks
  // precede the first assignment, which leaves the old window intact on failure.
  if (!(X1 != X2) || !(Y1 != Y2) || !std::isfinite(X1) || !std::isfinite(X2) ||
      !std::isfinite(Y1) || !std::isfinite(Y2))
    return false;
  Window = true;
  Win_X1 = X1;
  Win_Y1 = Y1;
  Win_X2 = X2;
  Win_Y2 = Y2;
  Win_Y_Up = Y_Up;
  return true;
}

void Gfx_Reset_Window() { Window = false; }

void Gfx_Clear(Gfx_Clear_Area Area) {
  if (!Active) return;
  if (Area == Gfx_Clear_Screen) {
    std::memset(Frame, 0, sizeof Frame);
    Texts.clear();
    ++Screens;
  } else {
    // Fill takes viewport pixels and adds the origin itself, whereas Drop_Texts expects screen
    // pixels. Screens stays as it is, since the picture is still the same screen.
    Fill(0, 0, View_X2 - View_X1, View_Y2 - View_Y1, 0);
    Drop_Texts(View_X1, View_Y1, View_X2, View_Y2);
  }
  ++Changes;
}

void Gfx_Set_Color(int C) { Colour = C & (Gfx_Colours - 1); }
int Gfx_Color() { return Colour; }

void Gfx_Rectangle(Gfx_Fill_Mode Fill_Mode, double X1, double Y1, double X2, double Y2) {
  if (!Active) return;
  // Corners are mapped first and ordered afterwards, because a Y_Up or mirrored window can turn
  // their order round.
  int Px1 = To_Px(X1), Px2 = To_Px(X2), Py1 = To_Py(Y1), Py2 = To_Py(Y2);
  if (Px1 > Px2) std::swap(Px1, Px2);
  if (Py1 > Py2) std::swap(Py1, Py2);
  if (Fill_Mode == Gfx_Fill_Interior) {
    Fill(Px1, Py1, Px2, Py2, Colour);
    Drop_Texts(View_X1 + Px1, View_Y1 + Py1, View_X1 + Px2, View_Y1 + Py2);
  } else {
    Line(Px1, Py1, Px2, Py1);
    Line(Px1, Py2, Px2, Py2);
    Line(Px1, Py1, Px1, Py2);
    Line(Px2, Py1, Px2, Py2);
  }
  ++Changes;
}

void Gfx_Move_To(double X, double Y) {
  // The position is kept in pixels, already mapped, so a later change of window does not move it.
  Pos_X = To_Px(X);
  Pos_Y = To_Py(Y);
}

void Gfx_Line_To(double X, double Y) {
  int Px = To_Px(X), Py = To_Py(Y);
  if (Active) {
    Line(Pos_X, Pos_Y, Px, Py);
    ++Changes;
  }
  // The position moves outside a graphics mode too, although no line is drawn then.
  Pos_X = Px;
  Pos_Y = Py;
}

void Gfx_Set_Pixel(double X, double Y) {
  if (!Active) return;
  Plot(To_Px(X), To_Py(Y));
  ++Changes;
}

int Gfx_Get_Pixel(int X, int Y) {
  if (!Active) return -1;
  long Sx = (long)View_X1 + X, Sy = (long)View_Y1 + Y;
  if (Sx < 0 || Sx >= Gfx_Width || Sy < 0 || Sy >= Gfx_Height) return -1;
  return Frame[Sy * Gfx_Width + Sx];
}

int Gfx_Register_Fonts(const char*) {
  Fonts_Registered = true;
  return 2;
}

void Gfx_Unregister_Fonts() {
  Fonts_Registered = false;
  Font = nullptr;
}

int Gfx_Set_Font(const char* Options) {
  // Dropped before the checks, so a failed call leaves no font selected rather than the previous
  // one.
  Font = nullptr;
  if (!Fonts_Registered || !Options) return -1;
  int Height = -1;
  for (const char* P = Options; *P; ++P) {
    // Only an h directly followed by a digit counts, and the last such height wins; the width is
    // ignored. For h12 the distances are 2 to the small font and 3 to the large, so the small one
    // is chosen.
    if ((*P == 'h' || *P == 'H') && P[1] >= '0' && P[1] <= '9') {
      Height = 0;
      while (P[1] >= '0' && P[1] <= '9' && Height < 10000) Height = Height * 10 + (*++P - '0');
    }
  }
  // Without a height the larger font; otherwise the nearer of the two.
  bool Small = Height >= 0 && std::abs(Height - Gfx_Font_Small_Height) <
                                  std::abs(Height - Gfx_Font_Large_Height);
  Font = Small ? &Gfx_Small_Font : &Gfx_Large_Font;
  return Small ? 1 : 0;
}

Gfx_Extent Gfx_Text_Extent(const char* Text) {
  if (!Font || !Text) return {0, 0};
  return {(int)std::strlen(Text) * Font->Width, Font->Height};
}

void Gfx_Out_Text(const char* Text) {
  if (!Font || !Text) return;
  // Recorded before drawing, while Pos_X still marks the first cell, and in screen pixels so that
  // a later viewport change does not shift it.
  if (Active && *Text)
    Texts.push_back({View_X1 + Pos_X, View_Y1 + Pos_Y, Font->Height, Colour, Text});
  int X = Pos_X;
  for (const unsigned char* P = (const unsigned char*)Text; *P; ++P) {
    if (Active) {
      // A glyph is Height bytes, one per row with the leftmost pixel in the top bit; code 65 in
      // the 15-row font starts at byte 975. The unsigned pointer keeps codes above 127 from
      // indexing backwards.
      const unsigned char* Glyph = Font->Rows + *P * Font->Height;
      for (int R = 0; R < Font->Height; ++R)
        for (int B = 0; B < Font->Width; ++B)
          if (Glyph[R] & 0x80 >> B) Plot(X + B, Pos_Y + R);
    }
    // Advances without a graphics mode as well, and is held at the 16-bit limit so that a very
    // long text cannot overflow X.
    X = Clamp16((double)X + Font->Width);
  }
  Pos_X = X;
  if (Active) ++Changes;
}

const unsigned char* Gfx_Pixels() { return Frame; }
unsigned long Gfx_Changes() { return Changes; }
unsigned long Gfx_Screens() { return Screens; }
// This is the live list, not a copy: drawing text or clearing changes it, so a caller must not
// draw while iterating over it.
const std::vector<Gfx_Text_Record>& Gfx_Texts() { return Texts; }

}  // namespace plat
