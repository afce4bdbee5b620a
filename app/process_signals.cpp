#include "app/process_signals.h"

#include <signal.h>

#include <string>

#include "textio/stop.h"

namespace kova {
namespace {

volatile sig_atomic_t caught = 0;

extern "C" void noteInterruption(int signal) { caught = signal; }

}  // namespace

void ignoreWriteSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void catchInterruptions() {
  struct sigaction action {};
  action.sa_handler = noteInterruption;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on after the handler; SA_RESETHAND makes a second
  // signal end the process as it would have without the handler.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int pendingInterruption() { return caught; }

void stopIfInterrupted() {
  const int signal = caught;
  if (signal == 0) return;
  const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
  throw Stop(static_cast<ExitStatus>(128 + signal),
             std::string("stopped by ") + name + "; the outputs of the run it interrupted were not written");
}

}  // namespace kova
