#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "viewer/viewer_test_support.h"

namespace kvt8::platform {
namespace {

using viewer::testing::ScratchDir;

// A bound Unix socket leaves a socket file behind under its name.
std::string MakeSocket(const ScratchDir& dir, const char* name) {
  const std::string path = dir.Path(name);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  ::close(fd);
  return path;
}

TEST(DosFileOpen, RefusesAtOnceWhatIsNotARegularFile) {
  ScratchDir dir;
  const std::string fifo = dir.MakeFifo("fifo");
  std::filesystem::create_symlink(fifo, dir.Path("link-to-fifo"));
  const std::vector<std::string> names = {dir.Path("missing"),
                                          dir.MakeDirectory("directory"),
                                          fifo,
                                          dir.Path("link-to-fifo"),
                                          MakeSocket(dir, "socket"),
                                          "/dev/null",
                                          ""};
  for (const std::string& name : names) {
    // A FIFO without a writer would block a plain open; this must return.
    EXPECT_FALSE(DosFile::OpenForReading(name.c_str()).has_value()) << name;
  }
  EXPECT_FALSE(DosFile::OpenForReading(nullptr).has_value());
}

TEST(DosFileRead, DeliversTheFileInPiecesThenNothing) {
  ScratchDir dir;
  const std::string name = dir.Write("text", std::string(100, 'q'));
  auto file = DosFile::OpenForReading(name.c_str());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->SeekToEnd(), 100u);
  std::vector<std::uint8_t> buffer(64, 0);
  EXPECT_EQ(file->Read(buffer), 0u);  // at the end until rewound
  file->SeekToStart();
  EXPECT_EQ(file->Read(buffer), 64u);
  EXPECT_EQ(file->Read(buffer), 36u);
  EXPECT_EQ(file->Read(buffer), 0u);
  EXPECT_EQ(buffer[35], 'q');
}

TEST(DosFileRead, AFileThatGrowsIsCutAtItsSizeWhenOpened) {
  ScratchDir dir;
  const std::string name = dir.Write("growing", std::string(10, 'a'));
  auto file = DosFile::OpenForReading(name.c_str());
  ASSERT_TRUE(file.has_value());
  std::ofstream(name, std::ios::app) << std::string(50, 'b');
  EXPECT_EQ(file->SeekToEnd(), 10u);
  file->SeekToStart();
  std::vector<std::uint8_t> buffer(100, 0);
  EXPECT_EQ(file->Read(buffer), 10u);
  EXPECT_EQ(file->Read(buffer), 0u);
}

TEST(DosFileRead, AFileThatShrinksEndsWhereItEnds) {
  ScratchDir dir;
  const std::string name = dir.Write("shrinking", std::string(80, 'a'));
  auto file = DosFile::OpenForReading(name.c_str());
  ASSERT_TRUE(file.has_value());
  std::filesystem::resize_file(name, 30);
  EXPECT_EQ(file->SeekToEnd(), 80u);
  file->SeekToStart();
  std::vector<std::uint8_t> buffer(100, 0);
  EXPECT_EQ(file->Read(buffer), 30u);
  EXPECT_EQ(file->Read(buffer), 0u);
}

TEST(DosFileSize, AFileOver4GiBReportsTheLargest32BitSize) {
  ScratchDir dir;
  const std::string name = dir.Write("huge", "");
  std::filesystem::resize_file(name, (std::uintmax_t{1} << 32) + 5);  // sparse
  auto file = DosFile::OpenForReading(name.c_str());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->SeekToEnd(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kvt8::platform
