// The tester at rest, as the start-up and the diagnostics leave it.
#pragma once

// Oscillator on, sine output and gate off, integrator held discharged (four writes).
void Src_At_Rest();
// Press released, idle lamp, source, drive and meter at rest, the standard
// synchronous timing set up and the source off.
void Hard_Default_Sts();
