/*
 * Reads JSON text into a tree of Value objects by recursive descent. Parse sets up a Reader, whose
 * Read looks at the first character that is not blank and calls itself for members and elements,
 * all of them moving one shared position. A failure is passed up as false and may leave the tree
 * partly filled. Lookups in the finished tree give a shared null value for what is missing, so
 * they can be chained without checks.
 */
#include "json_read.h"

#include <cstdlib>

namespace json_read {

namespace {

// Its number is 0 and its string empty, so a test that expects 0 needs Has to tell a missing
// member from a real zero.
const Value None;

struct Reader {
  // Only a reference: the text has to outlive the reader.
  const std::string& T;
  std::size_t P = 0;

  void Blanks() {
    while (P < T.size() && (T[P] == ' ' || T[P] == '\n' || T[P] == '\t' || T[P] == '\r')) ++P;
  }
  // Blanks are skipped even when the character does not match, so the position may move on false.
  bool Take(char C) {
    Blanks();
    if (P < T.size() && T[P] == C) {
      ++P;
      return true;
    }
    return false;
  }
  bool Word(const char* W, std::size_t N) {
    if (T.compare(P, N, W) != 0) return false;
    P += N;
    return true;
  }
  bool Text(std::string* S) {
    if (!Take('"')) return false;
    while (P < T.size() && T[P] != '"') {
      if (T[P] == '\\') {
        if (++P >= T.size()) return false;
        const char E = T[P];
        if (E == 'u') {
          // The four hex digits stand at P + 1 to P + 4, so the last of them must still lie inside
          // the text.
          if (P + 4 >= T.size()) return false;
          S->push_back(static_cast<char>(std::strtol(T.substr(P + 1, 4).c_str(), nullptr, 16)));
          P += 4;
        } else {
          S->push_back(E == 'n' ? '\n' : E == 't' ? '\t' : E);
        }
        ++P;
        continue;
      }
      S->push_back(T[P++]);
    }
    // The loop also ends when the text runs out; then there is no quote to take and the string is
    // refused.
    return Take('"');
  }
  bool Read(Value* V) {
    Blanks();
    if (P >= T.size()) return false;
    const char C = T[P];
    if (C == '{') {
      ++P;
      V->K = Value::Object;
      if (Take('}')) return true;
      do {
        std::string Key;
        Value M;
        if (!Text(&Key) || !Take(':') || !Read(&M)) return false;
        // Members stay in text order and duplicates are kept; a lookup returns the first.
        V->O.emplace_back(Key, M);
      } while (Take(','));
      return Take('}');
    }
    if (C == '[') {
      ++P;
      V->K = Value::Array;
      if (Take(']')) return true;
      do {
        Value E;
        if (!Read(&E)) return false;
        V->A.push_back(E);
      } while (Take(','));
      return Take(']');
    }
    if (C == '"') {
      V->K = Value::String;
      return Text(&V->S);
    }
    if (Word("true", 4) || Word("false", 5)) {
      V->K = Value::Bool;
      // The position is now just past the word: "true" ends in "ue" and "false" in "se", so the
      // last letter but one decides.
      V->B = T[P - 1] == 'e' && T[P - 2] == 'u';
      return true;
    }
    if (Word("null", 4)) return true;
    char* End = nullptr;
    V->N = std::strtod(T.c_str() + P, &End);
    // strtod that did not move means there is no number here.
    if (End == T.c_str() + P) return false;
    V->K = Value::Number;
    P = static_cast<std::size_t>(End - T.c_str());
    return true;
  }
};

}  // namespace

const Value& Value::operator[](const std::string& Key) const {
  for (const auto& M : O)
    if (M.first == Key) return M.second;
  return None;
}

const Value& Value::operator[](std::size_t I) const { return I < A.size() ? A[I] : None; }

bool Value::Has(const std::string& Key) const {
  for (const auto& M : O)
    if (M.first == Key) return true;
  return false;
}

std::vector<int> Value::Ints() const {
  std::vector<int> R;
  for (const Value& E : A) R.push_back(E.Int());
  return R;
}

std::vector<std::vector<int>> Value::Groups() const {
  std::vector<std::vector<int>> R;
  // An element that is not an array adds an empty list.
  for (const Value& E : A) R.push_back(E.Ints());
  return R;
}

bool Parse(const std::string& Text, Value* Out) {
  Reader R{Text};
  *Out = Value();
  if (!R.Read(Out)) return false;
  R.Blanks();
  // Anything but blanks after the value, as in "1 2", makes the text invalid.
  return R.P == Text.size();
}

}  // namespace json_read
