// kvt8: the reader on a text terminal. Finds the folder that holds the issue's
// article files and runs in it; the UI goes to the controlling terminal, so standard
// output (the credits at exit) may be redirected.
#include <array>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/kit/launch.h"
#include "frontends/sound/sdl_sound_card.h"
#include "frontends/terminal/terminal_host.h"
#include "music/music_player.h"
#include "platform/pc.h"
#include "viewer/viewer.h"

namespace {

// The terminal's own command-line options.
constexpr std::array<kvt8::kit::OptionSpec, 1> kTerminalOptions{{
    {"utf8", "", "write UTF-8 whatever the locale's character set", nullptr},
}};

constexpr kvt8::kit::FrontEnd kFrontEnd{
    "kvt8", "Reads issue #8 of the KVT magazine in a terminal of at least 80x24.",
    kTerminalOptions, ""};

// Exit status for a platform failure (no terminal): sysexits' EX_OSERR.
constexpr int kPlatformFailure = 71;

int RunReader(kvt8::terminal::TerminalHost& host) {
  kvt8::platform::Pc pc(host);
  // The sound player: the machine's sound card, as the reader sees it. Without an
  // audio output it answers as no card, and the reader runs silent.
  kvt8::sound::SdlSoundCard player(
      pc, {&kvt8::terminal::SignalRelay::EnterBlockingCall, &kvt8::terminal::SignalRelay::LeaveBlockingCall});
  kvt8::viewer::Viewer viewer(pc, kvt8::data::Shipped());
  kvt8::frame::Program program(pc, kvt8::data::Shipped(), player, &viewer);
  try {
    program.Run();
  } catch (const kvt8::platform::ProgramTerminated& end) {
    return end.exit_code;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const kvt8::kit::Launch launch = kvt8::kit::PrepareLaunch(kFrontEnd, argc, argv);
  if (!launch.run) return launch.exit_code;
  const bool force_utf8 = launch.command_line.Has("utf8");
  std::unique_ptr<kvt8::terminal::TerminalHost> host;
  try {
    host = kvt8::terminal::OpenTerminalHost(force_utf8);
  } catch (const kvt8::terminal::TerminalUnavailable& e) {
    std::fprintf(stderr, "kvt8: %s\n", e.what());
    return kPlatformFailure;
  }
  int signal_number = 0;
  int exit_code = 0;
  try {
    exit_code = RunReader(*host);
  } catch (const kvt8::terminal::TerminatedBySignal& ended) {
    signal_number = ended.signal_number;
  } catch (const std::exception& e) {
    host.reset();  // the terminal first, so the message lands on a sane screen
    std::fprintf(stderr, "kvt8: %s\n", e.what());
    return kPlatformFailure;
  }
  host.reset();  // hands the terminal back
  kvt8::kit::WarnIfNoArticles(kFrontEnd, launch);
  if (signal_number != 0) {
    // End the way the signal would have ended us, so the exit status shows it.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  return exit_code;
}
