// RunReader as every front end calls it: on its Pc and sound card, to the exit code,
// whichever way the reader ends; what is not an ending passes through.
#include "frontends/kit/run_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "data/shipped_data.h"
#include "music/music_player.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"

namespace kvt8::kit {
namespace {

// Plays its script; then, if told to, asks the reader to stop in its next wait.
class ScriptedHost final : public kvt8::testing::HeadlessHost {
 public:
  explicit ScriptedHost(bool stop_after_script) : stop_after_script_(stop_after_script) {}
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override {
    if (stop_after_script_ && ScriptEmpty()) throw platform::StopRequested{};
    return HeadlessHost::WaitForInput(sink, deadline);
  }

 private:
  bool stop_after_script_;
};

std::vector<std::uint8_t> Credits() {
  const auto& text = data::Shipped().exit_text;
  return {text.begin(), text.end() - 1};  // without the "$"
}

TEST(RunReader, AltXAndAStopFromTheHostBothEndWithTheCreditsAndZero) {
  for (const bool stop : {false, true}) {
    ScriptedHost host(stop);
    if (!stop) {
      host.QueueBytes({platform::scan::kAlt, platform::scan::kX,
                       platform::scan::BreakOf(platform::scan::kX),
                       platform::scan::BreakOf(platform::scan::kAlt)});
    }
    platform::Pc pc(host);
    music::NoSoundCard card;
    EXPECT_EQ(RunReader(pc, card), 0) << (stop ? "stopped" : "Alt-X");
    EXPECT_EQ(host.StandardOutput(), Credits()) << (stop ? "stopped" : "Alt-X");
    EXPECT_EQ(host.ModeSets(), 2);
  }
}

TEST(RunReader, WhatIsNoEndingOfTheReaderPassesThrough) {
  ScriptedHost host(false);  // a host that fails: its script runs out in the menu
  platform::Pc pc(host);
  music::NoSoundCard card;
  EXPECT_THROW(RunReader(pc, card), kvt8::testing::ScriptExhausted);
  EXPECT_TRUE(host.StandardOutput().empty());
}

}  // namespace
}  // namespace kvt8::kit
