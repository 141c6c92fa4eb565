// A host that asks the reader to stop (a window closed, a page left) in any of the
// program's waits: the program ends at once with the tail of its exit sequence.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "music/fake_music_player.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "support/program_script.h"

namespace kvt8::frame {
namespace {

using platform::Nanoseconds;

using platform::scan::kAlt;
using platform::scan::kEnter;
using platform::scan::kUp;
using platform::scan::kX;

// Plays its script, then asks the reader to stop in the next wait, whatever it is.
class StoppingHost final : public testing::HeadlessHost {
 public:
  bool WaitForInput(platform::ScanCodeSink& sink, std::optional<Nanoseconds> deadline) override {
    if (ScriptEmpty()) {
      stopped_at = Now();
      throw platform::StopRequested{};
    }
    return HeadlessHost::WaitForInput(sink, deadline);
  }
  std::optional<Nanoseconds> stopped_at;
};

struct StopCase {
  const char* where;
  std::vector<std::uint8_t> bytes;  // typed before the stop
  int menu_depth;                   // the submenus open when it comes
};

class EndNow : public ::testing::TestWithParam<StopCase> {};

TEST_P(EndNow, StopsTheMusicSetsModeThreeAndPrintsTheCreditsAtOnce) {
  StoppingHost host;
  platform::Pc pc(host);
  music::FakeMusicPlayer card(true);
  Program program(pc, data::Shipped(), card);
  host.QueueBytes(GetParam().bytes);

  const int exit_code = testing::RunToEnd(program);

  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(program.Menus().Depth(), GetParam().menu_depth);
  ASSERT_TRUE(host.stopped_at.has_value()) << "the program ended before its stop";
  EXPECT_EQ(host.LastModeSetAt(), *host.stopped_at) << "no pause after a stop";
  EXPECT_EQ(host.ModeSets(), 2);
  ASSERT_FALSE(card.calls.empty());
  EXPECT_EQ(card.calls.back(), "reset") << "the music stops last";
  const auto& text = data::Shipped().exit_text;
  EXPECT_EQ(host.StandardOutput(), std::vector<std::uint8_t>(text.begin(), text.end() - 1));
  for (std::size_t i = 0; i < screen::kScreenBytes; i += 2) {
    ASSERT_EQ(pc.Screen()[i], 0x20);
    ASSERT_EQ(pc.Screen()[i + 1], 0x07);
  }
}

constexpr std::uint8_t kE0 = platform::scan::kGreyPrefix, kBreak = platform::scan::kBreakBit;

INSTANTIATE_TEST_SUITE_P(
    InEveryKindOfWait, EndNow,
    ::testing::Values(StopCase{"TheMainMenu", {}, 0},
                      // Grey Up to "Exit to DOS", then three Enters: the exit chain's last box.
                      StopCase{"ThreeSubmenusDeep",
                               {kE0, kUp, kE0, kUp | kBreak, kEnter, kEnter | kBreak, kEnter,
                                kEnter | kBreak, kEnter, kEnter | kBreak},
                               3},
                      // Alt-X: the stop comes in the logo's pause.
                      StopCase{"TheLogosPause", {kAlt, kX, kX | kBreak, kAlt | kBreak}, 0}),
    [](const ::testing::TestParamInfo<StopCase>& stop) { return stop.param.where; });

}  // namespace
}  // namespace kvt8::frame
