// What a host throws out of its wait when a signal ends the reader (a terminal's
// SIGTERM, its hang-up): the host hands the display back as it is destroyed, and
// the process then ends by that signal (kit::RunOnHost, launch.h).
#pragma once

namespace kvt8::kit {

struct EndedBySignal {
  int signal_number = 0;
};

}  // namespace kvt8::kit
