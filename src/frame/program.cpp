#include "frame/program.h"

#include "screen/screen_ops.h"

namespace kvt8::frame {
namespace {
// How long the logo stands alone before the program ends, in BIOS ticks.
constexpr std::uint32_t kExitPauseTicks = 65;

// Ticks from `from` to `to` on the BIOS count, which goes back to 0 at midnight.
std::uint32_t TicksBetween(std::uint32_t from, std::uint32_t to) {
  return to >= from ? to - from : to + (platform::kTicksPerDay - from);
}
}  // namespace

Program::Program(platform::Pc& pc, const data::ProgramData& data, music::MusicPlayer& player,
                 ArticleViewer* viewer)
    : pc_(pc),
      data_(data),
      music_(pc, player, data.song_module),
      menus_(pc.Screen(), menu::MenuTree(data.menu_tree), *this),
      viewer_(viewer) {}

void Program::Run() {
  try {
    StartUp();
    MainLoop();
  } catch (const platform::StopRequested&) {
    EndNow();
  }
}

void Program::StartUp() {
  // The song starts before anything is shown.
  music_.SaveTickVector();
  music_.StartMusic();
  music_.SetMusicOn(true);
  screen::InitTextDisplay(pc_);
  screen::ShowImage(pc_.Screen(), data_.main_screen_image);
  menus_.OpenMainMenu();
  menus_.ShowHighlight();
}

void Program::MainLoop() {
  for (;;) {
    switch (DispatchKey(TranslateKey(pc_.ReadKey()))) {
      case Action::kSelectItem:
        menus_.SelectItem();
        break;
      case Action::kMoveUp:
        menus_.MoveUp();
        break;
      case Action::kMoveDown:
        menus_.MoveDown();
        break;
      case Action::kCloseSubmenu:
        menus_.CloseSubmenu();
        break;
      case Action::kExit:
        ExitSequence();
      case Action::kQuieter:
        music_.MusicQuieter();
        break;
      case Action::kLouder:
        music_.MusicLouder();
        break;
      case Action::kToggleMusic:
        music_.ToggleMusic();
        break;
      case Action::kNone:
        break;
    }
  }
}

void Program::ExitSequence() {
  // The logo alone, over every open menu.
  screen::ShowImage(pc_.Screen(), data_.main_screen_image);
  const std::uint32_t start = pc_.TickCount();
  // Counted change by change, so the midnight return to 0 does not end or stall it.
  std::uint32_t elapsed = 0;
  std::uint32_t last = start;
  while (elapsed < kExitPauseTicks) {
    pc_.WaitForTickChange(last);
    const std::uint32_t now = pc_.TickCount();
    elapsed += TicksBetween(last, now);
    last = now;
  }
  EndNow();
}

void Program::EndNow() {
  music_.StopMusic();
  pc_.SetVideoMode3();
  pc_.PrintString(data_.exit_text);
  pc_.Terminate(0);
}

void Program::ViewArticle(const char* file_name) {
  if (viewer_ != nullptr) viewer_->ViewArticle(file_name);
}

}  // namespace kvt8::frame
