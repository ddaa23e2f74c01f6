// Key codes: an ordinary key is its character code, an extended key the
// negative of its BIOS scan code, 0 no key. Key lists end with 0.
#pragma once

// Gives names to the key numbers that input loops compare and that exit-key lists hold; since
// characters are positive and extended keys negative, one int carries both kinds, and upper-casing
// a letter leaves arrow and function keys alone.
constexpr int K_BKSP = 8;
constexpr int K_TAB = 9;
constexpr int K_ENTER = 13;
constexpr int K_ESC = 27;
constexpr int K_SPACE = 32;
constexpr int K_CTRL_A = 1;
constexpr int K_CTRL_F = 6;
// Ctrl-Backspace arrives as a character, so it is positive and lies apart from the negative codes
// of the editing keys.
constexpr int K_CTRL_BKSP = 127;

constexpr int K_SHIFT_TAB = -15;
constexpr int K_ALT_E = -18;
constexpr int K_ALT_T = -20;
constexpr int K_ALT_U = -22;
constexpr int K_ALT_O = -24;
constexpr int K_ALT_P = -25;
constexpr int K_ALT_A = -30;
constexpr int K_ALT_S = -31;
constexpr int K_ALT_D = -32;
constexpr int K_ALT_F = -33;
constexpr int K_ALT_G = -34;
constexpr int K_ALT_L = -38;
constexpr int K_ALT_Z = -44;
constexpr int K_ALT_X = -45;
constexpr int K_ALT_C = -46;
constexpr int K_ALT_V = -47;
constexpr int K_ALT_M = -50;
constexpr int K_ALT_SLASH = -53;

constexpr int K_F1 = -59;
constexpr int K_F2 = -60;
constexpr int K_F3 = -61;
constexpr int K_F4 = -62;
constexpr int K_F5 = -63;
constexpr int K_F6 = -64;
constexpr int K_F7 = -65;
constexpr int K_F8 = -66;
constexpr int K_F9 = -67;
constexpr int K_F10 = -68;

constexpr int K_HOME = -71;
constexpr int K_UP = -72;
constexpr int K_PGUP = -73;
constexpr int K_LEFT = -75;
constexpr int K_RIGHT = -77;
constexpr int K_END = -79;
constexpr int K_DOWN = -80;
constexpr int K_PGDN = -81;
constexpr int K_INS = -82;
constexpr int K_DEL = -83;

// The names cover part of a run; the rest follow by counting down, so Shift-F3 is K_SHIFT_F1 - 2 =
// -86.
constexpr int K_SHIFT_F1 = -84;   // ... Shift-F10 -93
constexpr int K_CTRL_F1 = -94;    // ... Ctrl-F10 -103
constexpr int K_CTRL_F2 = -95;
constexpr int K_CTRL_F5 = -98;
constexpr int K_CTRL_F6 = -99;
constexpr int K_CTRL_F9 = -102;
constexpr int K_CTRL_F10 = -103;
constexpr int K_ALT_F1 = -104;    // ... Alt-F10 -113
constexpr int K_ALT_F4 = -107;

constexpr int K_CTRL_LEFT = -115;
constexpr int K_CTRL_RIGHT = -116;
constexpr int K_CTRL_END = -117;
constexpr int K_CTRL_PGDN = -118;
constexpr int K_CTRL_HOME = -119;
constexpr int K_CTRL_PGUP = -132;

// F11 and F12 do not continue the run of F1 to F10: K_F1 - 10 would be -69, not -133.
constexpr int K_F11 = -133;
constexpr int K_F12 = -134;
