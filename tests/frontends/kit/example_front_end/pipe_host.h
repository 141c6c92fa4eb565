// The example front end's host: the reader with a pipe for its keyboard and a file
// for its display. Standard input carries the bytes a PC keyboard sends (scan code
// set 1) as they are; its end is the user asking the reader to stop. Each screen
// the program shows goes to the screen file as its 4,000 bytes, so the file holds
// the last one shown (tools/screen_to_png --input draws it). The credits go to
// standard output through the kit, and the sound card plays into the kit's silent
// output, which the waits drive.
//
// Threads: the program's thread, except Wake (any thread).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "frontends/kit/credits_output.h"
#include "frontends/kit/silent_audio_output.h"
#include "platform/host.h"

namespace kvt8::example {

class PipeHost final : public platform::Host {
 public:
  // Opens (creates, empties) the screen file when one is named. Throws
  // std::system_error when it or the wake event cannot be had.
  explicit PipeHost(std::optional<std::string_view> screen_file);
  PipeHost(const PipeHost&) = delete;
  PipeHost& operator=(const PipeHost&) = delete;
  ~PipeHost() override;

  // The sound card's output; it lives as long as the host.
  music::AudioOutput& Audio() { return audio_; }
  // The credits' write error, for the end of main (kit::RunOnHost).
  int OutputError() const { return credits_.Error(); }

  platform::Nanoseconds Now() override;
  // Writes the screen to the screen file when it changed. Throws
  // std::system_error when the write fails.
  void Present(const screen::TextScreen& screen) override;
  // Waits in one poll on standard input and the wake event, until the deadline or
  // the silent output's next buffer, whichever is first. Throws
  // platform::StopRequested, once, at the end of standard input.
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override;
  void Wake() override;
  void WriteStandardOutput(std::span<const std::uint8_t> bytes) override;

 private:
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  int screen_fd_ = -1;
  int wake_fd_ = -1;
  bool input_open_ = true;
  std::optional<screen::TextScreen> written_;  // what the screen file holds
  kit::SilentAudioOutput audio_{*this};
  kit::CreditsOutput credits_{1};
};

}  // namespace kvt8::example
