// Pacing of the virtual clock against the wall clock for interactive runs:
// whenever virtual time runs ahead of the time since pacing started, the
// program sleeps until the wall clock catches up, so waits, beeps and the
// elapsed-time display look real. Tests and batch runs never pace.
#pragma once

namespace plat {

// Starts (On) or stops pacing; Speed scales it (2 = twice real time).
void Pace_Virtual_Time(bool On, double Speed = 1.0);

}  // namespace plat
