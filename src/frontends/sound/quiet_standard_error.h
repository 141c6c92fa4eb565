// Sends standard error to /dev/null while at least one QuietStandardError lives.
// The sound libraries print their own diagnostics there (a machine without a sound
// card gets a page of them), and on a terminal those would land on the reader's
// screen.
//
// Quieting is process-wide and counted: the first object saves fd 2 and points it
// at /dev/null, the last one puts the saved fd back, so objects whose lifetimes
// overlap (on different threads, in any order) leave standard error where it was.
// Nothing else in the process may redirect fd 2 meanwhile.
//
// Threads: any; construction and destruction take a process-wide mutex.
#pragma once

namespace kvt8::sound {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;
};

}  // namespace kvt8::sound
