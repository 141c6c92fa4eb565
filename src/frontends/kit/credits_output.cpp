/*
 * Sends the credits to a descriptor, converting them only for a terminal, and remembers the first
 * failure for the exit status while later writes still go ahead.
 */
#include "frontends/kit/credits_output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "frontends/kit/standard_output.h"

namespace kvt8::kit {

bool CreditsOutput::OnTerminal() const { return ::isatty(fd_) != 0; }

void CreditsOutput::Write(std::span<const std::uint8_t> bytes) {
  if (!OnTerminal()) {
    WriteAll(bytes.data(), bytes.size());
    return;
  }
  const std::string text = TextForTerminal(bytes, charset_ ? *charset_ : CharsetOfLocale());
  WriteAll(text.data(), text.size());
  line_owed_ = true;
}

void CreditsOutput::Finish() {
  if (!line_owed_) return;
  line_owed_ = false;
  WriteAll("\r\n", 2);
}

void CreditsOutput::WriteAll(const void* bytes, std::size_t length) {
  if (WriteAllTo(fd_, bytes, length)) return;
  // Zero means no failure to Error's caller, so EIO stands in when errno is unset.
  if (error_ == 0 && errno != EPIPE) error_ = errno != 0 ? errno : EIO;
}

}  // namespace kvt8::kit
