#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
  // Copies at most one byte less than the field holds; the zeroed struct then supplies the
  // terminator. The path must fit, or the socket gets a shortened name.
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
  // 100 bytes through a 64-byte buffer: 64, then the remaining 36, then 0 for the end.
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
  // The temporary stream is flushed and closed at the end of this statement, so all 60 bytes are
  // in the file before the calls below.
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
  // Still the size at opening; only the count from Read shows that 30 bytes are left.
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
  // Keeping just the low 32 bits of the size would give 5, so the size must be capped instead.
  EXPECT_EQ(file->SeekToEnd(), 0xFFFFFFFFu);
}

// The first byte of the file `name` as DOS opens it, or -1 when it does not open.
int FirstByte(const char* name) {
  auto file = DosFile::OpenForReading(name);
  if (!file) return -1;
  std::uint8_t byte = 0;
  file->SeekToStart();
  return file->Read({&byte, 1}) == 1 ? byte : -1;
}

// DOS's current directory is the program's own: names are taken from it, the
// process's working directory stays where it was, and a folder that cannot be
// entered leaves the one before in place.
TEST(DosCurrentDirectory, NamesAreTakenFromItAndTheWorkingDirectoryStays) {
  ScratchDir dir;
  const std::string magazine = dir.MakeDirectory("magazine");
  dir.Write("magazine/dos-article", "m");
  const std::string beside = dir.Write("dos-article", "b");
  const std::string not_a_folder = dir.Write("plain", "p");
  const std::filesystem::path working = std::filesystem::current_path();

  ASSERT_TRUE(SetDosCurrentDirectory(magazine.c_str()));
  EXPECT_EQ(FirstByte("dos-article"), 'm');
  EXPECT_EQ(FirstByte(beside.c_str()), 'b') << "an absolute name";
  EXPECT_EQ(std::filesystem::current_path(), working);

  struct Refused {
    std::string folder;
    int error;
  };
  const Refused refused[] = {{dir.Path("absent"), ENOENT}, {not_a_folder, ENOTDIR}};
  for (const Refused& r : refused) {
    errno = 0;
    EXPECT_FALSE(SetDosCurrentDirectory(r.folder.c_str())) << r.folder;
    EXPECT_EQ(errno, r.error) << r.folder;
    EXPECT_EQ(FirstByte("dos-article"), 'm') << "the folder before stays, after " << r.folder;
  }

  // A folder that may be listed but not searched, for a user the permission bits
  // apply to (as root the child runs as nobody): refused as chdir refuses it.
  const std::string locked = dir.MakeDirectory("locked");
  std::filesystem::permissions(dir.Path(""), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(100);
    const bool set = SetDosCurrentDirectory(locked.c_str());
    _exit(set ? 101 : errno == EACCES ? 0 : 102);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);

  ASSERT_TRUE(SetDosCurrentDirectory(nullptr));  // the working directory's again
  EXPECT_EQ(FirstByte("dos-article"), -1);
}

}  // namespace
}  // namespace kvt8::platform
