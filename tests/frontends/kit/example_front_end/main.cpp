// kvt8-pipe: the reader with standard input for its keyboard (the scan codes a PC
// keyboard sends) and a file for its screen. The kit's example of a front end:
// docs/CONTRIBUTING.md shows this main as the shortest one the kit allows, and a
// test holds the two equal.
#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "frontends/kit/example_front_end/pipe_host.h"
#include "frontends/kit/launch.h"
#include "frontends/kit/run_reader.h"
#include "music/streamed_sound_card.h"
#include "platform/pc.h"

namespace {

constexpr std::array<kvt8::kit::OptionSpec, 1> kPipeOptions{{
    {"screen", "FILE", "write each screen shown to FILE, its 4,000 bytes", nullptr},
}};

constexpr kvt8::kit::FrontEnd kFrontEnd{
    "kvt8-pipe", "Reads issue #8 of the KVT magazine with scan codes for keys.", kPipeOptions, {}};

}  // namespace

int main(int argc, char** argv) {
  const kvt8::kit::Launch launch = kvt8::kit::PrepareLaunch(kFrontEnd, argc, argv);
  if (!launch.run) return launch.exit_code;
  std::unique_ptr<kvt8::example::PipeHost> host;
  try {
    host = std::make_unique<kvt8::example::PipeHost>(launch.command_line.Value("screen"));
  } catch (const std::exception& e) {
    return kvt8::kit::CannotStart(kFrontEnd, e.what());
  }
  return kvt8::kit::RunOnHost(kFrontEnd, launch, std::move(host),
                              [](kvt8::example::PipeHost& pipe) {
                                kvt8::platform::Pc pc(pipe);
                                kvt8::music::StreamedSoundCard card(pc, pipe.Audio());
                                return kvt8::kit::RunReader(pc, card);
                              });
}
