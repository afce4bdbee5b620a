#pragma once

namespace kova {

// Signals that would end the process in the middle of a write, with no
// message and outputs cut anywhere: a reader of standard output that went
// away (SIGPIPE) and a file size limit (SIGXFSZ). Ignored, the write fails
// instead (EPIPE, EFBIG) and the program reports it like any other failed
// write. Call first thing in main.
void ignoreWriteSignals();

// SIGTERM, SIGINT and SIGHUP no longer end the process at once: they are
// noted, and the runs stop at the next day or run boundary, where
// stopIfInterrupted() throws. A second signal of the same kind ends the
// process the usual way (the temporaries left then are removed by the next
// run of the same names).
void catchInterruptions();
// 0, or the signal that asked the program to stop.
int pendingInterruption();
// Throws a Stop with status 128 + signal when one has been caught.
void stopIfInterrupted();

}  // namespace kova
