// Bytes on their way to the terminal, written without ever blocking. What the
// terminal cannot take yet stays here, in order, until it can; the owner renders no
// new frame while anything is left, so a slow terminal gets the newest screen next
// instead of a backlog of old frames.
//
// Threads: the program's thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kvt8::terminal {

class OutputQueue {
 public:
  bool Empty() const { return sent_ == pending_.size(); }
  void Append(std::string_view bytes);
  // One write() of everything pending, as much as the terminal takes now (`fd` is
  // non-blocking). Returns false on a write error other than "try again".
  bool Flush(int fd);
  // Blocks, at most `limit`, until everything pending is written: for the moments
  // the terminal is handed back, when a half-sent sequence would leave it broken.
  void Drain(int fd, std::chrono::milliseconds limit);
  // Blocks until everything pending is written, for as long as `fd` is open and
  // writable at all: gives up only on an error or a hang-up. For bytes that must
  // not be lost, such as the rest of a character the terminal has begun.
  void DrainWhileOpen(int fd);
  // Gives up what the terminal has not taken, except the rest of a character it has
  // part of already: whatever is written next must not land inside that character.
  void DropUnsent();
  // Every byte written so far.
  std::size_t BytesWritten() const { return bytes_written_; }

 private:
  std::string pending_;
  std::size_t sent_ = 0;  // bytes of pending_ already written
  std::size_t bytes_written_ = 0;
};

}  // namespace kvt8::terminal
