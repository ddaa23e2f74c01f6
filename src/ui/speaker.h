// The speaker beep and the tick delay it lasts for: below the screen, which
// rings the bell for character 7.
#pragma once

void Beep(unsigned Tone, unsigned Time);
void Soft_Delay(long Time);
