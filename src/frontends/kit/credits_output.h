// The credits a front end prints at exit, on their way to standard output: into a
// file or a pipe as they are (code page 437, byte for byte); onto a terminal in
// the terminal's character set, followed once the reader has ended by a line break
// of the front end's own, since the credits end without one and the shell's prompt
// should start on a line of its own. A write that fails is kept for the exit
// status, except a broken pipe: a reader of the credits that has gone wanted no
// more, which is no failure.
//
// Threads: the program's thread. Writes block for as long as standard output
// takes; a front end that must stay able to end on a signal meanwhile marks them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "frontends/kit/charset.h"

namespace kvt8::kit {

class CreditsOutput {
 public:
  // `fd` is where standard output goes. `charset` is the terminal's character set;
  // without one the locale's (CharsetOfLocale) is taken when the credits are
  // written.
  explicit CreditsOutput(int fd, std::optional<Charset> charset = std::nullopt)
      : fd_(fd), charset_(charset) {}

  // Whether standard output is a terminal, where the text is converted and the
  // reader's own screen must be gone before it lands.
  bool OnTerminal() const;
  // Writes `bytes` (code page 437) whole, converted on a terminal.
  void Write(std::span<const std::uint8_t> bytes);
  // The reader has ended: the line break after credits that went to a terminal.
  // Once; later calls write nothing.
  void Finish();

  // The errno of the first write that failed, 0 if none did (a broken pipe counts
  // as none).
  int Error() const { return error_; }

 private:
  void WriteAll(const void* bytes, std::size_t length);

  int fd_;
  std::optional<Charset> charset_;
  bool line_owed_ = false;  // credits went to a terminal, the line break not yet
  int error_ = 0;
};

}  // namespace kvt8::kit
