// DOS file access for reading (INT 21h functions 3Dh open, 42h move the file
// pointer, 3Fh read, 3Eh close) as a small portable service over POSIX, and DOS's
// current directory (function 3Bh), which relative names are taken from.
//
// DOS's current directory is the program's own, kept as an open directory: it
// starts as the process's working directory, and setting it leaves the process's
// working directory alone, so a front end can make it the magazine folder while
// every path the user gives keeps meaning what the user meant.
//
// Only what can be read as a file opens: a directory, FIFO, socket or device (or a
// link to one) is refused at once and never blocks. The file's size is taken once,
// when it is opened; reads never deliver bytes beyond that size, so a file that
// grows meanwhile is cut at its first size, and one that shrinks ends where it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kvt8::platform {

// Function 3Bh: `folder` becomes DOS's current directory; null makes it follow the
// process's working directory again, as at start. False, with errno set and the
// current directory as it was, when `folder` is no directory that may be entered
// (searched). Call it on the program's thread before the program runs, or at least
// never while a file is being opened.
bool SetDosCurrentDirectory(const char* folder);

class DosFile {
 public:
  // Function 3Dh, access mode 0. `name` is zero-terminated and relative to DOS's
  // current directory (an absolute path works too). nullopt when there is nothing
  // by that name that can be read as a regular file, or no handle is free.
  static std::optional<DosFile> OpenForReading(const char* name);

  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  // Function 42h, offset 0 from the end: the file size as DOS gives it, 32 bits
  // (a larger file reports FFFFFFFFh). Leaves the position at the end.
  std::uint32_t SeekToEnd();
  // Function 42h, offset 0 from the start.
  void SeekToStart();
  // Function 3Fh: fills `destination` from the current position and returns the
  // number of bytes delivered, fewer only at the end of the file (its size as
  // opened) or on a read error, which is not told apart. Pre: at most FFFFh bytes.
  std::uint16_t Read(std::span<std::uint8_t> destination);
  // Function 3Eh. The destructor closes a file that is still open.
  void Close();

 private:
  DosFile(int descriptor, std::uint64_t size) : fd_(descriptor), size_(size) {}

  int fd_ = -1;
  std::uint64_t size_ = 0;      // as taken when opened
  std::uint64_t position_ = 0;  // where the next read starts
};

}  // namespace kvt8::platform
