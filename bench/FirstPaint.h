#pragma once

class QWidget;

namespace bench {

// Start-up measurement: once `window` has been painted for the first time,
// prints the CLOCK_MONOTONIC time in nanoseconds on stdout as
// "first_paint_ns: N" and quits the event loop. The launcher (startup_bench)
// takes the same clock right before it starts the process, so both ends are
// on one clock without any start-up work of our own in between.
void ReportFirstPaintAndQuit(QWidget* window);

// Peak resident memory of this process so far, in KiB (VmHWM).
long PeakResidentKib();

}  // namespace bench
