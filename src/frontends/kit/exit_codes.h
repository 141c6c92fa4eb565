// The exit statuses of every front end, sysexits' where one fits.
#pragma once

namespace kvt8::kit {

// The reader ended: the program's own exit code, always 0.
inline constexpr int kReaderEndedExit = 0;
// A command line that cannot be used: EX_USAGE.
inline constexpr int kUsageExit = 64;
// The reader cannot start or carry on (no terminal, no display): EX_OSERR.
inline constexpr int kCannotStartExit = 71;
// The credits could not be written to standard output (a full disk, an I/O
// error; not a reader that has gone away): EX_IOERR.
inline constexpr int kOutputFailedExit = 74;

}  // namespace kvt8::kit
