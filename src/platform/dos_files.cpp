#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>

namespace kvt8::platform {
namespace {

// DOS's current directory: the process's working directory until it is set.
std::atomic<int> g_current_directory{AT_FDCWD};

// Makes `fd` (or AT_FDCWD) the current directory and closes the one before.
void BecomeCurrent(int fd) {
  const int previous = g_current_directory.exchange(fd);
  if (previous != AT_FDCWD) ::close(previous);
}

}  // namespace

bool SetDosCurrentDirectory(const char* folder) {
  if (folder == nullptr) {
    BecomeCurrent(AT_FDCWD);
    return true;
  }
  // O_PATH: a folder that may be searched but not listed is still a folder to
  // read files from, as with chdir.
  const int fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Looking "." up in it needs the right to search it, which chdir would check.
  struct stat entered {};
  if (::fstatat(fd, ".", &entered, 0) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  BecomeCurrent(fd);
  return true;
}

std::optional<DosFile> DosFile::OpenForReading(const char* name) {
  if (name == nullptr || *name == '\0') return std::nullopt;
  const int directory = g_current_directory.load();
  // Look before opening: opening a device can act on it (a tape rewinds, a serial
  // line comes up), so only what is a regular file now gets opened at all.
  struct stat before {};
  if (::fstatat(directory, name, &before, 0) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;
  // O_NONBLOCK so that whatever the name has become in between (a FIFO) is opened
  // without waiting for a writer; it is refused just below, and regular files
  // ignore the flag.
  const int fd = ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return std::nullopt;
  }
  return DosFile(fd, static_cast<std::uint64_t>(info.st_size));
}

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), position_(other.position_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    position_ = other.position_;
  }
  return *this;
}

DosFile::~DosFile() { Close(); }

std::uint32_t DosFile::SeekToEnd() {
  position_ = size_;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(size_, kLargest));
}

void DosFile::SeekToStart() {
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  position_ = 0;
}

std::uint16_t DosFile::Read(std::span<std::uint8_t> destination) {
  if (fd_ < 0 || position_ >= size_) return 0;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(destination.size(), size_ - position_));
  std::size_t delivered = 0;
  // A regular file may still hand over less than asked; keep going until it is
  // all there, the file ends, or the read fails.
  while (delivered < wanted) {
    const ssize_t got = ::read(fd_, destination.data() + delivered, wanted - delivered);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    delivered += static_cast<std::size_t>(got);
  }
  position_ += delivered;
  return static_cast<std::uint16_t>(delivered);
}

void DosFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace kvt8::platform
