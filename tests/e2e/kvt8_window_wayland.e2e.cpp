// kvt8-window on Wayland: a headless sway of its own (no outputs but a virtual one,
// no input devices, no Xwayland), with wtype's virtual keyboards as the only ones.
// A seat with no keyboard gains one with each wtype, and the reader's keyboard
// then often arrives with wtype's key already held and a keymap of its own, which
// SDL's Wayland keyboard used to look up past the end of a table (a crash in about
// every other start). A key held that way never reaches the program (SDL passes on
// only the modifiers held on arrival), so a wtype whose keys must be seen waits a
// while before its first. wtype holds Alt as a modifier state alone, with no Alt key
// event.
// sway refuses to run as root: as root, sway and everything on it run as the
// unprivileged "nobody" (setpriv), with the reader copied where nobody can run it.
// Skipped, with the reason, where sway or wtype is missing or sway cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/shipped_data.h"
#include "support/x_session.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::Clock;
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr uid_t kNobody = 65534;
constexpr milliseconds kPatience{10'000};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Credits() {
  const auto text = data::Shipped().exit_text;
  return std::string(text.begin(), std::find(text.begin(), text.end(), std::uint8_t{'$'}));
}

// A sway session in a runtime folder of its own, and the programs run on it.
class SwaySession {
 public:
  // Starts sway; Ready() tells whether it came up, Log() what it said.
  explicit SwaySession(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    if (as_nobody_) {
      ::chown(folder_.c_str(), kNobody, kNobody);
      ::chmod(folder_.c_str(), 0700);
    }
    const std::string config = folder_ + "/config";
    std::ofstream(config) << "xwayland disable\n";
    sway_ = Spawn({"sway", "-c", config},
                  {{"WLR_BACKENDS", "headless"},
                   {"WLR_LIBINPUT_NO_DEVICES", "1"},
                   {"WLR_RENDERER", "pixman"}},
                  folder_ + "/sway.log", folder_);
    const auto give_up = Clock::now() + kPatience;
    while (Clock::now() < give_up && (display_.empty() || ipc_socket_.empty())) {
      std::this_thread::sleep_for(milliseconds(50));
      for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        const std::string name = entry.path().filename();
        if (!entry.is_socket()) continue;
        if (name.starts_with("wayland-")) display_ = name;
        if (name.starts_with("sway-ipc.")) ipc_socket_ = entry.path();
      }
      if (testing::WaitForChild(sway_, milliseconds(0))) {
        sway_ = -1;
        break;
      }
    }
  }
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;
  ~SwaySession() {
    if (sway_ <= 0) return;
    ::kill(sway_, SIGTERM);
    if (!testing::WaitForChild(sway_, milliseconds(3000))) {
      ::kill(sway_, SIGKILL);
      ::waitpid(sway_, nullptr, 0);
    }
  }

  bool Ready() const { return sway_ > 0 && !display_.empty() && !ipc_socket_.empty(); }
  std::string Log() const { return FileText(folder_ + "/sway.log.err"); }
  const std::string& Folder() const { return folder_; }
  bool AsNobody() const { return as_nobody_; }

  // Runs `argv` on the session (as sway's user), its standard output into
  // `output_file` and its standard error beside it (".err").
  pid_t Spawn(const std::vector<std::string>& argv, const Environment& environment,
              const std::string& output_file, const std::string& directory) {
    const std::string error_file = output_file == "/dev/null" ? output_file : output_file + ".err";
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    const int output = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(output >= 0 ? output : null, 1);
    ::dup2(error >= 0 ? error : null, 2);
    if (::chdir(directory.c_str()) != 0) _exit(126);
    std::vector<std::string> all;
    if (as_nobody_) all = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    all.insert(all.end(), {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + folder_,
                           "XDG_RUNTIME_DIR=" + folder_});
    if (!display_.empty()) all.push_back("WAYLAND_DISPLAY=" + display_);
    for (const auto& [name, value] : environment) all.push_back(name + "=" + value);
    all.insert(all.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& a : all) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }

  // Runs `argv` to its end; whether it succeeded.
  bool Run(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, {}, "/dev/null", folder_);
    const std::optional<int> status = testing::WaitForChild(pid, kPatience);
    if (!status) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }

  // Whether sway shows a window of that title, within `timeout`.
  bool ShowsWindow(const std::string& title, milliseconds timeout) {
    const std::string tree = folder_ + "/tree.json";
    const auto give_up = Clock::now() + timeout;
    while (Clock::now() < give_up) {
      const pid_t pid = Spawn({"swaymsg", "-s", ipc_socket_, "-t", "get_tree"}, {}, tree, folder_);
      testing::WaitForChild(pid, kPatience);
      if (FileText(tree).find("\"name\": \"" + title + "\"") != std::string::npos) return true;
      std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
  }

 private:
  const bool as_nobody_ = ::geteuid() == 0;
  std::string folder_;
  pid_t sway_ = -1;
  std::string display_;     // WAYLAND_DISPLAY's value
  std::string ipc_socket_;  // swaymsg's way in
};

class Kvt8WindowOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"sway", "swaymsg", "wtype"}) {
      if (!testing::OnPath(tool)) GTEST_SKIP() << "needs " << tool << " (Debian's sway and wtype)";
    }
    if (::geteuid() == 0 && !testing::OnPath("setpriv")) GTEST_SKIP() << "needs setpriv as root";
    std::filesystem::remove_all(folder_);
    sway_.emplace(folder_);
    if (!sway_->Ready()) GTEST_SKIP() << "sway did not start here: " << sway_->Log();
  }
  void TearDown() override {
    // A test that failed half-way: the reader goes with it.
    if (reader_ > 0) {
      ::kill(reader_, SIGKILL);
      ::waitpid(reader_, nullptr, 0);
    }
    sway_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The reader's wait status once it has ended, within `timeout`.
  std::optional<int> Ended(milliseconds timeout) {
    const std::optional<int> status = testing::WaitForChild(reader_, timeout);
    if (status) reader_ = -1;
    return status;
  }

  const std::string folder_ = ::testing::TempDir() + "kvt8_wayland_" + std::to_string(::getpid());
  std::optional<SwaySession> sway_;
  pid_t reader_ = -1;  // the reader of the start under way, until it has ended
};

// Starts, each time with a new virtual keyboard: its first key (Down), held as the
// keyboard arrives, leaves the reader running; then Alt-X from another wtype's
// modifier state alone, a second after its keyboard arrived, ends it with the
// credits and status 0. The crash came in about every other start.
TEST_F(Kvt8WindowOnWayland, AVirtualKeyboardsKeysAndItsAltStateAloneWork) {
  SwaySession& sway = *sway_;
  // Where the session's user can run it: a build tree may be out of its reach.
  const std::string reader = folder_ + "/kvt8-window";
  std::filesystem::copy_file(KVT8_WINDOW_EXECUTABLE, reader);
  if (sway.AsNobody()) {
    ASSERT_EQ(::chown(reader.c_str(), kNobody, kNobody), 0);
  }
  const Environment environment = {{"SDL_AUDIODRIVER", "dummy"},
                                   {"LSAN_OPTIONS", KVT8_LSAN_OPTIONS}};
  for (int start = 1; start <= 5; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const std::string output = folder_ + "/stdout";
    reader_ = sway.Spawn({reader}, environment, output, folder_);
    ASSERT_TRUE(sway.ShowsWindow("kvt8", kPatience)) << "no window";
    // Down held for a while from the new keyboard's start: the reader's keyboard
    // arrives with it held.
    ASSERT_TRUE(sway.Run({"wtype", "-P", "Down", "-s", "1500", "-p", "Down"}));
    std::this_thread::sleep_for(milliseconds(300));
    std::optional<int> status = Ended(milliseconds(0));
    ASSERT_FALSE(status.has_value())
        << "ended on the virtual keyboard's first key: "
        << (WIFSIGNALED(*status) ? "signal " + std::to_string(WTERMSIG(*status))
                                 : "status " + std::to_string(WEXITSTATUS(*status)));
    // Each wtype is a new keyboard, whose keys count only once the reader has it; on a
    // loaded machine that can take longer than the wait, so a few keyboards are tried,
    // each waiting longer. A reader that ignores Alt held as a state ignores them all.
    for (int attempt = 1; attempt <= 4 && !status.has_value(); ++attempt) {
      const std::string wait_ms = std::to_string(1000 * attempt);
      ASSERT_TRUE(sway.Run({"wtype", "-s", wait_ms, "-M", "alt", "x", "-m", "alt"}));
      status = Ended(milliseconds(3000));
    }
    ASSERT_TRUE(status.has_value()) << "Alt-X from the modifier state did not end it";
    ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << FileText(output + ".err");
    EXPECT_EQ(FileText(output), Credits());
  }
}

}  // namespace
}  // namespace kvt8
