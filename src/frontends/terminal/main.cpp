// kvt8: the reader on a text terminal. Finds the folder that holds the issue's
// article files and reads them from it; the UI goes to the controlling terminal, so
// standard output (the credits at exit) may be redirected.
#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "frontends/kit/launch.h"
#include "frontends/kit/run_reader.h"
#include "frontends/sound/system_audio_output.h"
#include "frontends/terminal/terminal_host.h"
#include "frontends/terminal/terminal_setup.h"
#include "music/streamed_sound_card.h"
#include "platform/pc.h"

namespace {

// The terminal's own command-line options.
constexpr std::array<kvt8::kit::OptionSpec, 2> kTerminalOptions{{
    {"utf8", "", "write UTF-8 whatever the locale's character set", nullptr},
    {"colors", "16|256|24bit", "colours to use, whatever TERM says (or KVT8_COLORS)",
     &kvt8::terminal::IsColourModeName},
}};

// Lets the sound output load its libraries and open once the terminal has the
// first frame; taken back when the output goes, should no frame have come.
class OpenAfterFirstFrame {
 public:
  OpenAfterFirstFrame(kvt8::terminal::TerminalHost& terminal,
                      kvt8::sound::SystemAudioOutput& output)
      : terminal_(terminal) {
    terminal_.AfterFirstPresent([&output] { output.ReleaseOpening(); });
  }
  ~OpenAfterFirstFrame() { terminal_.AfterFirstPresent({}); }
  OpenAfterFirstFrame(const OpenAfterFirstFrame&) = delete;
  OpenAfterFirstFrame& operator=(const OpenAfterFirstFrame&) = delete;

 private:
  kvt8::terminal::TerminalHost& terminal_;
};

constexpr kvt8::kit::FrontEnd kFrontEnd{
    "kvt8",
    "Reads issue #8 of the KVT magazine in a terminal of at least 80x24.",
    kTerminalOptions,
    {}};

}  // namespace

int main(int argc, char** argv) {
  const kvt8::kit::Launch launch = kvt8::kit::PrepareLaunch(kFrontEnd, argc, argv);
  if (!launch.run) return launch.exit_code;
  std::unique_ptr<kvt8::terminal::TerminalHost> host;
  try {
    host = kvt8::terminal::OpenTerminalHost(launch.command_line.Has("utf8"),
                                            launch.command_line.Value("colors"));
  } catch (const std::exception& e) {
    // No terminal, one that cannot place the cursor, or none of what the host needs
    // beside it (the signal pipe, the wake event): the terminal is not touched yet.
    return kvt8::kit::CannotStart(kFrontEnd, e.what());
  }
  const int exit_status = kvt8::kit::RunOnHost(
      kFrontEnd, launch, std::move(host), [](kvt8::terminal::TerminalHost& terminal) {
        kvt8::platform::Pc pc(terminal);
        // The machine's sound card. Its output opens on a thread of its own once the
        // first frame is out, the song's timer running from the start meanwhile; one
        // that has not opened within two seconds counts as no card, and the reader
        // runs silent. Its end waits a bounded time for the output to let go, an
        // ending signal still ending the reader meanwhile.
        kvt8::sound::SystemAudioOutput output(
            {.hooks = {&kvt8::terminal::SignalRelay::EnterBlockingCall,
                       &kvt8::terminal::SignalRelay::LeaveBlockingCall},
             .hold_opening = true});
        const OpenAfterFirstFrame open_after(terminal, output);
        kvt8::music::StreamedSoundCard card(pc, output);
        return kvt8::kit::RunReader(pc, card);
      });
  return kvt8::sound::SystemAudioOutput::Finish(exit_status);
}
