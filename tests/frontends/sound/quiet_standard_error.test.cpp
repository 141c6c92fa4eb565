// Standard error quieted from two places whose lifetimes overlap (the card detection
// and the thread that releases the audio subsystem): fd 2 is on /dev/null while any
// of them lives and back where it was once all have gone, whatever the order.
#include "frontends/sound/quiet_standard_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

namespace kvt8::sound {
namespace {

bool SameFile(int fd, const std::string& path) {
  struct stat a{}, b{};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Points fd 2 at a file of the test's own for its lifetime.
class StandardErrorToFile {
 public:
  explicit StandardErrorToFile(std::string path)
      : path_(std::move(path)), saved_(::dup(STDERR_FILENO)) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StandardErrorToFile() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::remove(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int saved_;
};

struct Order {
  const char* name;
  std::array<int, 2> ends;  // which quieting ends first, and which second
};

class OverlappingQuietings : public ::testing::TestWithParam<Order> {};

TEST_P(OverlappingQuietings, LeaveStandardErrorWhereItWas) {
  const StandardErrorToFile file(::testing::TempDir() + "kvt8_quiet_" + GetParam().name);
  ASSERT_TRUE(SameFile(STDERR_FILENO, file.Path()));
  std::array<std::optional<QuietStandardError>, 2> quiet;
  quiet[0].emplace();
  quiet[1].emplace();
  EXPECT_TRUE(SameFile(STDERR_FILENO, "/dev/null"));
  quiet[static_cast<std::size_t>(GetParam().ends[0])].reset();
  EXPECT_TRUE(SameFile(STDERR_FILENO, "/dev/null")) << "one quieting still lives";
  quiet[static_cast<std::size_t>(GetParam().ends[1])].reset();
  EXPECT_TRUE(SameFile(STDERR_FILENO, file.Path()));
  // And once more from the start: nothing of the first round is left over.
  { const QuietStandardError again; }
  EXPECT_TRUE(SameFile(STDERR_FILENO, file.Path()));
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, OverlappingQuietings,
                         ::testing::Values(Order{"nested", {1, 0}}, Order{"interleaved", {0, 1}}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kvt8::sound
