// A small JSON reader for the tools' tests: the tool's output as values.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace json_read {

struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object } K = Null;
  bool B = false;
  double N = 0;
  std::string S;
  std::vector<Value> A;
  std::vector<std::pair<std::string, Value>> O;

  // The member Key (a null value when missing), the element I (null past the end).
  const Value& operator[](const std::string& Key) const;
  const Value& operator[](std::size_t I) const;
  bool Has(const std::string& Key) const;
  std::size_t Size() const { return K == Array ? A.size() : O.size(); }
  int Int() const { return static_cast<int>(N); }
  // Arrays of arrays of numbers (pin groups) and arrays of numbers.
  std::vector<std::vector<int>> Groups() const;
  std::vector<int> Ints() const;
};

// False when Text is not one JSON value (with nothing but blanks after it).
bool Parse(const std::string& Text, Value* Out);

}  // namespace json_read
