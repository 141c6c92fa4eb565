// The signals a terminal program must answer, turned into bytes on a pipe that the
// event wait watches: handlers only record and wake, the program's thread does the
// work. Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL) are the exception:
// their handler restores the terminal on the spot (async-signal-safe) and lets the
// signal take its default course.
//
// One relay at a time per process. Threads: construct, read and destroy on the
// program's thread; the handlers run on whichever thread the signal hits.
#pragma once

#include <csignal>
#include <vector>

namespace kvt8::terminal {

class SignalRelay {
 public:
  SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;
  // Puts back the handlers that were in place before.
  ~SignalRelay();

  // Readable when signals are waiting to be taken.
  int ReadFd() const;
  // The signals that arrived since the last call, in order.
  std::vector<int> Take();

  // True for the signals that end the program (SIGTERM, SIGHUP, SIGQUIT, SIGINT).
  static bool Terminates(int signal_number);

  // Lets a stop signal (SIGTSTP) take its default effect now: the process stops
  // and continues here after SIGCONT, with the relay's handler back in place.
  static void StopHere(int signal_number);
};

}  // namespace kvt8::terminal
