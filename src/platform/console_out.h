// Bytes the program sends to the operating system's standard output past the
// direct-video screen (usage text, control sequences). A terminal front end
// that owns the screen takes them over; by default they go to file 1.
#pragma once

namespace plat {
using Console_Fn = int (*)(const char* Buffer, unsigned Count);
void Set_Console_Sink(Console_Fn Fn);  // null = file descriptor 1
int Console_Write(const char* Buffer, unsigned Count);
// Wait hint for polled waits on the host tick source (sleeps ~1 ms there,
// nothing when a virtual clock drives the ticks).
void Tick_Wait_Hint();
}  // namespace plat
