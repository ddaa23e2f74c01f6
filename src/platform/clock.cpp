/*
 * Now() supplies the time behind every reading here, as either a frozen value or the system clock
 * plus an offset. The setters switch between these two modes, and a state reset returns to plain
 * system time.
 */
#include "platform/clock.h"

#include <cstdio>

#include "platform/state.h"

namespace plat {
namespace {
bool Fixed = false;
std::time_t Fixed_T = 0;
std::time_t Offset = 0;  // added to the system's time when not fixed
void Reset() { Fixed = false; Fixed_T = 0; Offset = 0; }
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

std::time_t Now() { return Fixed ? Fixed_T : std::time(nullptr) + Offset; }

std::tm Local_Now() {
  std::time_t t = Now();
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

int Day_Of_Month() { return Local_Now().tm_mday; }

void Set_Fixed_Time(std::time_t T) { Fixed = true; Fixed_T = T; }
void Use_System_Time() { Fixed = false; Offset = 0; }
void Set_Start_Time(std::time_t T) { Fixed = false; Offset = T - std::time(nullptr); }

bool Parse_Date(const char* Text, std::time_t* Out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The extra %c catches trailing text: "2026-02-03x" converts four items, not three, and is
  // refused.
  if (!Text || std::sscanf(Text, "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  if (y < 1970 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  std::time_t r = std::mktime(&t);
  if (r == static_cast<std::time_t>(-1)) return false;
  std::tm back{};
  localtime_r(&r, &back);
  // mktime rolls February 31 over into March 3, so a changed day or month exposes it.
  if (back.tm_mday != d || back.tm_mon != m - 1) return false;  // 2026-02-31 and the like
  *Out = r;
  return true;
}

}  // namespace plat
