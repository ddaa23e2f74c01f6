// Small helpers of the results library's JSON and HTML texts.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

namespace results {

// A JSON string literal; control bytes and bytes above 0x7E (code page 437
// part numbers) escaped, so that the text is ASCII.
inline std::string Js(const std::string& S) {
  std::string O = "\"";
  for (unsigned char C : S) {
    if (C == '"' || C == '\\') {
      O += '\\';
      O += static_cast<char>(C);
    } else if (C < 0x20 || C > 0x7E) {
      char B[8];
      std::snprintf(B, sizeof B, "\\u%04x", C);
      O += B;
    } else {
      O += static_cast<char>(C);
    }
  }
  return O + "\"";
}

// A JSON number; null for a value that is no number.
inline std::string Jn(double V) {
  if (!std::isfinite(V)) return "null";
  char B[40];
  std::snprintf(B, sizeof B, "%.15g", V);
  return B;
}

// Text for HTML content and attribute values.
inline std::string Html(const std::string& S) {
  std::string O;
  for (char C : S) {
    switch (C) {
      case '&': O += "&amp;"; break;
      case '<': O += "&lt;"; break;
      case '>': O += "&gt;"; break;
      case '"': O += "&quot;"; break;
      default: O += C;
    }
  }
  return O;
}

}  // namespace results
