/*
 * Streams JSON straight into the caller's string and places the commas itself. First_ holds one
 * flag per open object or array, and After_Key_ says that a value is due; keys and values pass
 * through Sep, which reads and updates both. The caller's part is to pair each Begin with its End
 * and to write a Key before each value inside an object.
 */
#include "ictool/json.h"

#include <cmath>
#include <cstdio>

namespace {
// Upper half of code page 437 as Unicode code points.
const uint16_t Cp437_High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Handles code points up to FFFF, which covers the table, whose highest entry is 25A0. E9 becomes
// C3 A9, and 2502 becomes E2 94 82.
void Put_Utf8(std::string* O, unsigned Cp) {
  if (Cp < 0x80) {
    O->push_back(static_cast<char>(Cp));
  } else if (Cp < 0x800) {
    O->push_back(static_cast<char>(0xC0 | (Cp >> 6)));
    O->push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else {
    O->push_back(static_cast<char>(0xE0 | (Cp >> 12)));
    O->push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    O->push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  }
}
}  // namespace

std::string Cp437_To_Utf8(unsigned char C) {
  std::string S;
  // The table starts at byte 80, so byte 82 reads entry 2, which is E9.
  Put_Utf8(&S, C < 0x80 ? C : Cp437_High[C - 0x80]);
  return S;
}

void Json_Writer::Sep() {
  // The comma was settled when the key was written, so its value only clears the flag.
  if (After_Key_) {
    After_Key_ = false;
    return;
  }
  // With no level open there is nothing to separate.
  if (!First_.empty()) {
    if (!First_.back()) Out_->push_back(',');
    First_.back() = false;
  }
}

// Sep runs before the push so that the comma belongs to the enclosing level; the new level then
// starts with no element.
void Json_Writer::Begin_Object() { Sep(); Out_->push_back('{'); First_.push_back(true); }
void Json_Writer::End_Object() { First_.pop_back(); Out_->push_back('}'); }
void Json_Writer::Begin_Array() { Sep(); Out_->push_back('['); First_.push_back(true); }
void Json_Writer::End_Array() { First_.pop_back(); Out_->push_back(']'); }

// K is written without escaping, so it must hold no quotes, backslashes or control characters.
void Json_Writer::Key(const char* K) {
  Sep();
  Out_->push_back('"');
  *Out_ += K;
  *Out_ += "\":";
  After_Key_ = true;
}

void Json_Writer::Str(const std::string& S) {
  Sep();
  Out_->push_back('"');
  for (unsigned char C : S) {
    if (C == '"' || C == '\\') {
      Out_->push_back('\\');
      Out_->push_back(static_cast<char>(C));
    } else if (C < 0x20 || C == 0x7F) {
      char B[8];
      std::snprintf(B, sizeof B, "\\u%04x", C);
      *Out_ += B;
    } else {
      Put_Utf8(Out_, C < 0x80 ? C : Cp437_High[C - 0x80]);
    }
  }
  Out_->push_back('"');
}

void Json_Writer::Num(long long V) { Sep(); *Out_ += std::to_string(V); }

void Json_Writer::Real(double V) {
  Sep();
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(V)) {
    *Out_ += "null";
    return;
  }
  char B[40];
  // Nine significant digits are enough to tell any two float values apart.
  std::snprintf(B, sizeof B, "%.9g", V);
  *Out_ += B;
}

void Json_Writer::Hex(const void* Data, std::size_t Size) {
  std::string S;
  const auto* P = static_cast<const unsigned char*>(Data);
  char B[3];
  for (std::size_t i = 0; i < Size; ++i) {
    std::snprintf(B, sizeof B, "%02x", P[i]);
    S += B;
  }
  Str(S);
}

void Json_Writer::Null() { Sep(); *Out_ += "null"; }

void Json_Writer::Bool(bool V) { Sep(); *Out_ += V ? "true" : "false"; }
