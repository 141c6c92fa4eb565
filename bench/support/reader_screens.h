// The reader's own screens for the byte benchmarks, one per step of a scripted
// session: the real program on the headless PC, in the magazine folder, with the
// screen kept as it was just before each key arrived. The steps: the first frame,
// one Down in the main menu, opening the "Interviews" submenu, opening its first
// article, one grey Down and another, one PgDn, End, one grey Up, and leaving the
// viewer.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/terminal/article_window.h"
#include "frontends/terminal/screen_renderer.h"
#include "frontends/terminal/terminal_capabilities.h"
#include "music/music_player.h"
#include "platform/pc.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "viewer/viewer.h"

namespace kvt8::bench {

inline constexpr const char* kStepNames[] = {
    "first frame", "Down in the menu", "open a submenu", "open the viewer",
    "grey Down",   "grey Down again",  "PgDn",           "End",
    "grey Up",     "leave the viewer"};
inline constexpr int kSteps = static_cast<int>(std::size(kStepNames));

// The headless host, keeping the screen shown just before each key arrives.
class SnapshotHost final : public kvt8::testing::HeadlessHost {
 public:
  std::vector<screen::TextScreen>& Snapshots() { return snapshots_; }

  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override {
    const screen::TextScreen before = Shown();
    const bool delivered = HeadlessHost::WaitForInput(sink, deadline);
    if (delivered) snapshots_.push_back(before);
    return delivered;
  }

 private:
  std::vector<screen::TextScreen> snapshots_;
};

inline std::vector<screen::TextScreen> ScriptedScreens() {
  using std::chrono::milliseconds;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(KVT8_SOURCE_DIR "/magazine");
  SnapshotHost host;
  platform::Pc pc(host);
  music::NoSoundCard no_card;
  viewer::Viewer viewer(pc, data::Shipped());
  frame::Program program(pc, data::Shipped(), no_card, &viewer);
  namespace scan = platform::scan;
  host.QueueKeyPress(scan::kDown, true, milliseconds(300));
  host.QueueKeyPress(scan::kEnter, false, milliseconds(300));
  host.QueueKeyPress(scan::kEnter, false, milliseconds(300));
  host.QueueKeyPress(scan::kDown, true, milliseconds(500));
  host.QueueKeyPress(scan::kDown, true, milliseconds(300));
  host.QueueKeyPress(scan::kPageDown, true, milliseconds(300));
  host.QueueKeyPress(scan::kEnd, true, milliseconds(300));
  host.QueueKeyPress(scan::kUp, true, milliseconds(300));
  host.QueueKeyPress(scan::kEsc, false, milliseconds(300));
  try {
    program.Run();
  } catch (const kvt8::testing::ScriptExhausted&) {
  }
  std::filesystem::current_path(previous);
  std::vector<screen::TextScreen> screens = host.Snapshots();
  screens.push_back(host.Shown());
  if (screens.size() != kSteps)
    throw std::runtime_error("the scripted session did not give a screen for every step");
  return screens;
}

inline const std::vector<screen::TextScreen>& Screens() {
  static const std::vector<screen::TextScreen> screens = ScriptedScreens();
  return screens;
}

// What each step sent to the terminal.
using Outputs = std::vector<std::string>;

// What one renderer sends for the steps in turn, as the host on that terminal would
// (the scroll region kept on the article's window).
inline Outputs RendererOutput(const terminal::ScreenRenderer::Style& style) {
  terminal::ScreenRenderer renderer(style.colours, style.charset, style.capabilities);
  renderer.SetScrollBand(terminal::ArticleWindowRows());
  Outputs outputs;
  for (const screen::TextScreen& s : Screens()) {
    std::string out;
    renderer.Render(s, out);
    outputs.push_back(out);
  }
  return outputs;
}

}  // namespace kvt8::bench
