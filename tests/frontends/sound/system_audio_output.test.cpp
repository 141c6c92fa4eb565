// The system's audio output, on real libraries with devices that the tests can
// make: SDL's ALSA and disk drivers, and sockets that play a sound server.
//
// It leaves standard error alone: opening an output that is not there (SDL's ALSA
// driver on a device name nobody has, which makes ALSA's library complain),
// opening one that is (the disk driver into /dev/null), starting and closing it,
// again and again, never moves fd 2 from the file it is on, not even for a
// moment, and the libraries' messages (ALSA's complaints, the disk driver's
// announcement) do not reach it either. (Standard error may be something the
// program opened for another purpose: with fd 2 closed at start, the terminal
// lands there.)
#include "frontends/sound/system_audio_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kvt8::sound {
namespace {

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

Identity Of(int fd) {
  struct stat s {};
  if (::fstat(fd, &s) != 0) return {};
  return {s.st_dev, s.st_ino};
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
  std::string Written() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
  int saved_;
};

// Watches fd 2 on a thread of its own, as often as it can, and counts the moments
// it was on another file than at the start.
class StandardErrorWatch {
 public:
  StandardErrorWatch() : expected_(Of(STDERR_FILENO)), thread_([this] { Watch(); }) {}
  ~StandardErrorWatch() { Stop(); }
  int Moved() {
    Stop();
    return moved_.load();
  }

 private:
  void Watch() {
    while (!stop_.load()) {
      if (!(Of(STDERR_FILENO) == expected_)) ++moved_;
    }
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

  Identity expected_;
  std::atomic<bool> stop_{false};
  std::atomic<int> moved_{0};
  std::thread thread_;
};

// Waits for the device Open asked for to answer, or not; its state then.
music::AudioOutput::DeviceState Answer(const SystemAudioOutput& output) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (output.State() == music::AudioOutput::DeviceState::kOpening &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return output.State();
}

struct SilentSource final : music::AudioSource {
  platform::Nanoseconds Now() override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
  void RenderAudio(std::int16_t* stereo, std::size_t frames,
                   std::optional<platform::Nanoseconds>) override {
    std::fill_n(stereo, 2 * frames, 0);
  }
  void OutputStalled() override {}
};

TEST(SystemAudioOutput, LeavesStandardErrorWhereItIsAndKeepsTheLibrariesOffIt) {
  const StandardErrorToFile file(::testing::TempDir() + "kvt8_sdl_output_stderr_" +
                                 std::to_string(::getpid()));
  const Identity before = Of(STDERR_FILENO);
  StandardErrorWatch watch;
  SilentSource source;
  {
    SystemAudioOutput output;
    for (int round = 0; round < 3; ++round) {
      ::setenv("SDL_AUDIODRIVER", "alsa", 1);
      ::setenv("AUDIODEV", "kvt8_no_such_output", 1);
      ASSERT_TRUE(output.Open(48000, source));
      EXPECT_EQ(Answer(output), music::AudioOutput::DeviceState::kFailed)
          << "an ALSA device nobody has";
      ::setenv("SDL_AUDIODRIVER", "disk", 1);
      ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
      ASSERT_TRUE(output.Open(48000, source));
      ASSERT_EQ(Answer(output), music::AudioOutput::DeviceState::kOpen) << "SDL's disk driver";
      output.Start();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      output.Close();
    }
  }
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("AUDIODEV");
  ::unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_EQ(watch.Moved(), 0) << "fd 2 was pointed elsewhere meanwhile";
  EXPECT_TRUE(Of(STDERR_FILENO) == before);
  EXPECT_EQ(file.Written(), "") << "the libraries' own messages";
}

}  // namespace
}  // namespace kvt8::sound
