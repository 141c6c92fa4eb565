// The exit statuses of every front end, sysexits' where one fits.
#pragma once

namespace kvt8::kit {

// The reader ended: the program's own exit code, always 0.
inline constexpr int kReaderEndedExit = 0;
// A command line that cannot be used: EX_USAGE.
inline constexpr int kUsageExit = 64;
// The reader cannot start or carry on (no terminal, no display): EX_OSERR.
inline constexpr int kCannotStartExit = 71;

}  // namespace kvt8::kit
