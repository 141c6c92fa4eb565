// Runs a program to its end without a terminal: standard input at /dev/null or a
// pipe that carries a few given bytes, standard output and standard error caught
// apart. For runs that end on their own and write little (both pipes are read one
// after the other).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvt8::testing {

struct FinishedProgram {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string standard_output;
  std::string standard_error;
};

inline std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Runs `argv` (argv[0] a path) in `folder` and waits for it. With
// `standard_input`, that is what the program reads before the end of its input;
// it must fit in a pipe's buffer (64 KiB).
inline FinishedProgram RunToEnd(std::vector<std::string> argv, const std::filesystem::path& folder,
                                const std::optional<std::string>& standard_input = {}) {
  int in[2] = {-1, -1};
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  if (standard_input) {
    // Written before the program starts, so nothing waits on it and no program
    // that has gone can break the pipe under the write.
    if (::pipe(in) != 0) throw std::runtime_error("pipe failed");
    if (::write(in[1], standard_input->data(), standard_input->size()) !=
        static_cast<ssize_t>(standard_input->size()))
      throw std::runtime_error("the program's input did not fit in its pipe");
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(126);
    if (standard_input) {
      ::dup2(in[0], 0);
      ::close(in[1]);
    } else {
      ::dup2(::open("/dev/null", O_RDONLY), 0);
    }
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (standard_input) {
    ::close(in[0]);
    ::close(in[1]);
  }
  FinishedProgram finished;
  finished.standard_output = ReadToEnd(out[0]);
  finished.standard_error = ReadToEnd(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  return finished;
}

// A fresh empty folder, removed with everything in it at the end of its scope.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvt8-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kvt8::testing
