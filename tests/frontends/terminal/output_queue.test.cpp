#include "frontends/terminal/output_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kvt8::terminal {
namespace {

// A terminal that stops taking bytes: a one-page pipe nobody reads yet.
class QueueOnAFullPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(pipe_), 0);
    ::fcntl(pipe_[1], F_SETPIPE_SZ, 4096);
    ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    capacity_ = static_cast<std::size_t>(::fcntl(pipe_[1], F_GETPIPE_SZ));
  }
  void TearDown() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  std::string ReadAll() {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int pipe_[2] = {-1, -1};
  std::size_t capacity_ = 0;
};

TEST_F(QueueOnAFullPipe, DroppingWhatIsUnsentNeverCutsACharacter) {
  // Two ASCII bytes, then three-byte glyphs: the pipe fills inside a glyph.
  std::string frame = "ab";
  while (frame.size() < 2 * capacity_) frame += "\xE2\x96\x88";
  ASSERT_NE((capacity_ - 2) % 3, 0u);
  OutputQueue queue;
  queue.Append(frame);
  EXPECT_TRUE(queue.Flush(pipe_[1]));  // "try again" is no error
  ASSERT_FALSE(queue.Empty());
  std::string got = ReadAll();
  ASSERT_EQ(got.size(), capacity_);

  queue.DropUnsent();
  ASSERT_FALSE(queue.Empty());  // the rest of the glyph the pipe has begun
  EXPECT_TRUE(queue.Flush(pipe_[1]));
  EXPECT_TRUE(queue.Empty());
  got += ReadAll();
  EXPECT_EQ((got.size() - 2) % 3, 0u) << got.size();
  EXPECT_EQ(got, frame.substr(0, got.size()));

  // Nothing of the old frame comes after what is appended next.
  queue.Append("\x1b[0m");
  EXPECT_TRUE(queue.Flush(pipe_[1]));
  EXPECT_EQ(ReadAll(), "\x1b[0m");
}

TEST_F(QueueOnAFullPipe, DroppingAtACharacterBoundaryKeepsNothing) {
  OutputQueue queue;
  queue.Append(std::string(2 * capacity_, 'x'));
  queue.Flush(pipe_[1]);
  ASSERT_FALSE(queue.Empty());
  queue.DropUnsent();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(ReadAll().size(), capacity_);
}

}  // namespace
}  // namespace kvt8::terminal
