// The signals a terminal program must answer, turned into bytes on a pipe that the
// event wait watches: handlers only record and wake, the program's thread does the
// work. Every other signal that would end the process is answered too, so that no
// way out leaves the terminal broken:
// - crash signals and those whose default is a core dump (SIGSEGV, SIGBUS, SIGFPE,
//   SIGABRT, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ): their handler restores the
//   terminal on the spot (async-signal-safe) and lets the signal take its default
//   course. They run on a stack of their own (sigaltstack, for the thread that
//   made the relay), so that a stack overflow is answered too;
// - the plain ending signals (SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGUSR2,
//   SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT) are relayed and end the
//   program from its loop, the terminal handed back in order;
// - SIGPIPE is ignored: a write to a pipe whose reader has gone (the credits, when
//   standard output is one) just fails, and the program ends as it would have.
//
// An ending signal is acted on at once, from its handler, when the program cannot
// get back to its loop to take it: while a BlockingCall lives, or when one such
// signal is already waiting.
//
// One relay at a time per process. Threads: construct, read and destroy on the
// program's thread; the handlers run on whichever thread the signal hits.
#pragma once

#include <csignal>
#include <vector>

namespace kvt8::terminal {

class SignalRelay {
 public:
  // Throws std::system_error when the pipe cannot be made (no file descriptors
  // left); nothing is installed then.
  SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;
  // Puts back the handlers that were in place before.
  ~SignalRelay();

  // Readable when signals are waiting to be taken.
  int ReadFd() const;
  // The signals that arrived since the last call, in order.
  std::vector<int> Take();

  // True for the relayed signals that end the program.
  static bool Terminates(int signal_number);

  // Lets a stop signal (SIGTSTP) take its default effect now: the process stops
  // and continues here after SIGCONT, with the relay's handler back in place.
  static void StopHere(int signal_number);

  // Marks a call that may block for as long as someone else pleases (a write to a
  // full pipe, an open that waits for a reader) and that the program's loop cannot
  // interrupt. While one lives, an ending signal restores the terminal and ends the
  // process from its handler. If such a signal is already waiting untaken when it
  // starts, the process ends right there. Harmless without a relay. Nests; any
  // thread.
  class BlockingCall {
   public:
    BlockingCall() { EnterBlockingCall(); }
    ~BlockingCall() { LeaveBlockingCall(); }
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;
  };
  // The same as a pair of functions, for code that only takes a plain callback.
  static void EnterBlockingCall();
  static void LeaveBlockingCall();
};

}  // namespace kvt8::terminal
