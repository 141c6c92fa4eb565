// kvt8-window: the reader in a window of its own. Finds the folder that holds the
// issue's article files and reads them from it; the credits at exit go to standard
// output.
#include <array>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "frontends/kit/launch.h"
#include "frontends/kit/run_reader.h"
#include "frontends/sound/system_audio_output.h"
#include "frontends/window/window_host.h"
#include "music/streamed_sound_card.h"
#include "platform/pc.h"

namespace {

// A window 16 times the picture is already wider than any screen.
constexpr int kMaxScale = 16;

bool IsScale(std::string_view value) {
  return kvt8::kit::IsSmallPositiveNumber(value) && std::stoi(std::string(value)) <= kMaxScale;
}

constexpr std::array<kvt8::kit::OptionSpec, 4> kWindowOptions{{
    {"square-pixels", "", "show the text mode's pixels square, not the 4:3 picture", nullptr},
    {"fullscreen", "", "start fullscreen (Alt-Enter toggles it)", nullptr},
    {"scale", "N", "first window size: N times the picture (1 to 16)", &IsScale},
    {"integer-scale", "", "whole-number scales only, on the margin's colour", nullptr},
}};

// The window's own key, beside the reader's.
constexpr std::array<kvt8::kit::KeyHelp, 1> kWindowKeys{{
    {"Alt-Enter", "fullscreen on and off"},
}};
constexpr std::array<kvt8::kit::KeyHelpGroup, 1> kWindowKeyGroups{{{"Window", kWindowKeys}}};

constexpr kvt8::kit::FrontEnd kFrontEnd{
    "kvt8-window", "Reads issue #8 of the KVT magazine in a window, as a VGA text screen.",
    kWindowOptions, kWindowKeyGroups};

kvt8::window::WindowOptions OptionsFrom(const kvt8::kit::CommandLine& line) {
  kvt8::window::WindowOptions options;
  if (line.Has("square-pixels")) options.shape = kvt8::window::PixelShape::kSquare;
  options.fullscreen = line.Has("fullscreen");
  options.integer_scale = line.Has("integer-scale");
  if (const auto scale = line.Value("scale")) options.scale = std::stoi(std::string(*scale));
  // For measurements: where to log the time of each presented frame.
  if (const char* fd = std::getenv("KVT8_WINDOW_FRAME_LOG_FD"))
    options.frame_log_fd = std::atoi(fd);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const kvt8::kit::Launch launch = kvt8::kit::PrepareLaunch(kFrontEnd, argc, argv);
  if (!launch.run) return launch.exit_code;
  std::unique_ptr<kvt8::window::WindowHost> host;
  try {
    host = std::make_unique<kvt8::window::WindowHost>(OptionsFrom(launch.command_line));
  } catch (const kvt8::window::WindowUnavailable& e) {
    return kvt8::kit::CannotStart(kFrontEnd, e.what());
  }
  const int exit_status = kvt8::kit::RunOnHost(kFrontEnd, launch, std::move(host),
                                               [](kvt8::window::WindowHost& window) {
                                                 kvt8::platform::Pc pc(window);
                                                 // The machine's sound card. Its output opens
                                                 // on a thread of its own, the song's timer
                                                 // running from the start meanwhile; one that
                                                 // has not opened within two seconds counts as
                                                 // no card, and the reader runs silent.
                                                 kvt8::sound::SystemAudioOutput output;
                                                 kvt8::music::StreamedSoundCard card(pc, output);
                                                 return kvt8::kit::RunReader(pc, card);
                                               });
  // The window is closed by now, with the host. Not beside a sound thread left in
  // SDL's audio, though: quitting SDL would wait for it.
  if (!kvt8::sound::SystemAudioOutput::LeftRunning()) SDL_Quit();
  return kvt8::sound::SystemAudioOutput::Finish(exit_status);
}
