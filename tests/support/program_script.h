// Running the whole program on the headless PC from a keyboard script.
#pragma once

#include <optional>

#include "frame/program.h"
#include "support/headless_host.h"

namespace kvt8::testing {

// Starts the program on the first call and runs its key loop on until the script
// is used up (nullopt) or the program ends (its exit code). Call again after
// queueing more keys.
inline std::optional<int> RunScripted(frame::Program& program, bool& started) {
  try {
    if (!started) {
      started = true;
      program.Run();
    }
    program.MainLoop();
  } catch (const testing::ScriptExhausted&) {
    return std::nullopt;
  } catch (const platform::ProgramTerminated& end) {
    return end.exit_code;
  }
}

// Runs the whole program until it ends, and gives its exit code.
inline int RunToEnd(frame::Program& program) {
  try {
    program.Run();
  } catch (const platform::ProgramTerminated& end) {
    return end.exit_code;
  }
}

}  // namespace kvt8::testing
