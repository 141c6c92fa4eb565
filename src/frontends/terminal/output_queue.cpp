/*
 * Holds terminal output in one string, with sent_ marking how far it has been written. Flush
 * advances that mark without waiting, and the two drains alternate it with poll until nothing is
 * left.
 */
#include "frontends/terminal/output_queue.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kvt8::terminal {

void OutputQueue::Append(std::string_view bytes) {
  if (Empty()) {
    pending_.clear();
    sent_ = 0;
  }
  pending_.append(bytes);
}

bool OutputQueue::Flush(int fd) {
  while (!Empty()) {
    const ssize_t n = ::write(fd, pending_.data() + sent_, pending_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
      bytes_written_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // True here means only that the terminal is full for now: bytes may still be pending, so
    // callers check Empty as well.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  pending_.clear();
  sent_ = 0;
  return true;
}

void OutputQueue::Drain(int fd, std::chrono::milliseconds limit) {
  const auto give_up_at = std::chrono::steady_clock::now() + limit;
  while (!Empty()) {
    if (!Flush(fd)) break;
    if (Empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up_at - std::chrono::steady_clock::now());
    // The cast truncates, so less than a millisecond left ends the wait.
    if (left.count() <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
  }
}

void OutputQueue::DrainWhileOpen(int fd) {
  while (!Empty()) {
    if (!Flush(fd) || Empty()) break;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) break;
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
  }
}

void OutputQueue::DropUnsent() {
  std::size_t keep = sent_;
  // With one byte of E2 94 80 sent, 94 and 80 are kept; if a new character comes next, nothing is.
  while (keep < pending_.size() && (static_cast<unsigned char>(pending_[keep]) & 0xC0) == 0x80) {
    ++keep;  // a continuation byte: the terminal has this character's start
  }
  pending_.resize(keep);
}

}  // namespace kvt8::terminal
