#include "frontends/sound/quiet_standard_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace kvt8::sound {
namespace {

std::mutex g_mutex;
int g_quieters = 0;   // live QuietStandardError objects
int g_saved_fd = -1;  // where fd 2 pointed before the first of them; -1 if not moved

}  // namespace

QuietStandardError::QuietStandardError() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_quieters++ > 0) return;
  g_saved_fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (g_saved_fd < 0) return;  // no standard error to keep: leave fd 2 alone
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || ::dup2(null_fd, STDERR_FILENO) < 0) {
    ::close(g_saved_fd);
    g_saved_fd = -1;
  }
  if (null_fd >= 0) ::close(null_fd);
}

QuietStandardError::~QuietStandardError() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (--g_quieters > 0 || g_saved_fd < 0) return;
  ::dup2(g_saved_fd, STDERR_FILENO);
  ::close(g_saved_fd);
  g_saved_fd = -1;
}

}  // namespace kvt8::sound
