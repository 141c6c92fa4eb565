// A sound server of the test's own: PulseAudio, or PipeWire with WirePlumber and
// its PulseAudio server, started as private daemons (their own runtime folder,
// home and, for PipeWire, D-Bus session), each with a null sink that plays to
// nowhere at the server's own pace, as a desktop's sink does. Clients reach it
// through the PulseAudio protocol, as SDL on a Debian desktop does. The daemons
// are ended, and their folder removed, with the object.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kvt8::testing {

enum class SoundServerKind { kPulseAudio, kPipeWire };

inline const char* SoundServerName(SoundServerKind kind) {
  return kind == SoundServerKind::kPulseAudio ? "PulseAudio" : "PipeWire";
}

class PrivateSoundServer {
 public:
  explicit PrivateSoundServer(SoundServerKind kind,
                              std::chrono::milliseconds patience = std::chrono::seconds(15)) {
    char folder[] = "/tmp/kvt8_sound_server_XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      failure_ = "no folder for the server";
      return;
    }
    folder_ = folder;
    std::filesystem::create_directories(Home() + "/.config/pipewire/pipewire.conf.d");
    ::mkdir(Runtime().c_str(), 0700);
    if (kind == SoundServerKind::kPipeWire) {
      // PipeWire's own null sink, made at start by the daemon.
      std::ofstream(Home() + "/.config/pipewire/pipewire.conf.d/null-sink.conf")
          << "context.objects = [ { factory = adapter args = { factory.name = "
             "support.null-audio-sink\n"
             "  node.name = \"kvt8-null\" media.class = Audio/Sink audio.position = [ FL FR ]\n"
             "  object.linger = true } } ]\n";
    }
    pid_ = ::fork();
    if (pid_ == 0) RunDaemons(kind);
    if (pid_ < 0) {
      failure_ = "fork failed";
      return;
    }
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (!SinkReady()) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        failure_ = std::string(SoundServerName(kind)) + " did not start:\n" + LogTail();
        return;
      }
      if (std::chrono::steady_clock::now() > give_up) {
        failure_ =
            std::string(SoundServerName(kind)) + " has no null sink after waiting:\n" + LogTail();
        Stop();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~PrivateSoundServer() {
    Stop();
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  bool Running() const { return failure_.empty(); }
  // Why it is not running, with the end of the daemons' log.
  const std::string& Failure() const { return failure_; }
  // What a client's environment needs to play through it.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const {
    return {{"PULSE_SERVER", "unix:" + Socket()}};
  }

  // Stops every daemon of the server, as a server that hangs does; Thaw lets them
  // go on.
  void Freeze() const { ::kill(-pid_, SIGSTOP); }
  void Thaw() const { ::kill(-pid_, SIGCONT); }
  // The daemons' processes (the server's, and for PipeWire its session manager,
  // its PulseAudio server and their D-Bus), for measuring what they spend.
  std::vector<pid_t> Processes() const {
    std::vector<pid_t> group;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (::getpgid(std::stoi(name)) == pid_) group.push_back(std::stoi(name));
    }
    return group;
  }
  // Suspends the null sink, or lets it play again (pactl suspend-sink), as power
  // management or pasuspender do; true when the server did it.
  bool SuspendSink(bool suspend) const {
    const std::string command = "PULSE_SERVER=unix:" + Socket() + " HOME=" + Home() +
                                " pactl suspend-sink kvt8-null " + (suspend ? "1" : "0") +
                                " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

 private:
  std::string Home() const { return folder_ + "/home"; }
  std::string Runtime() const { return folder_ + "/run"; }
  std::string Socket() const { return Runtime() + "/pulse/native"; }
  std::string Log() const { return folder_ + "/log"; }

  [[noreturn]] void RunDaemons(SoundServerKind kind) const {
    ::setpgid(0, 0);  // a group of their own, ended together
    ::setenv("HOME", Home().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Home() + "/.config").c_str(), 1);
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                             "PULSE_SERVER", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"}) {
      ::unsetenv(name);
    }
    const int log = ::open(Log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    if (kind == SoundServerKind::kPulseAudio) {
      const std::string protocol =
          "module-native-protocol-unix auth-anonymous=1 socket=" + Socket();
      ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--system=false",
               "--exit-idle-time=-1", "--use-pid-file=false", "--log-target=stderr", "-L",
               "module-null-sink sink_name=kvt8-null", "-L", protocol.c_str(),
               static_cast<char*>(nullptr));
    } else {
      // WirePlumber wants a D-Bus session; each daemon once the one before it
      // listens.
      ::execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c",
               "pipewire & "
               "while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.05; done; "
               "wireplumber & pipewire-pulse & wait",
               static_cast<char*>(nullptr));
    }
    const std::string why = std::string("cannot run the daemon: ") + std::strerror(errno) + "\n";
    [[maybe_unused]] const auto written = ::write(2, why.data(), why.size());
    ::_exit(127);
  }

  bool SinkReady() const {
    const std::string command = "PULSE_SERVER=unix:" + Socket() + " HOME=" + Home() +
                                " pactl list short sinks 2>/dev/null | grep -q kvt8-null";
    return std::system(command.c_str()) == 0;
  }

  std::string LogTail() const {
    std::ifstream in(Log());
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
  }

  void Stop() {
    if (pid_ <= 0) return;
    Thaw();  // a stopped daemon takes no SIGTERM
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      if (i == 49) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    ::kill(-pid_, SIGKILL);  // what outlived its parent in the group
    pid_ = -1;
  }

  std::string folder_;
  std::string failure_;
  pid_t pid_ = -1;
};

}  // namespace kvt8::testing
