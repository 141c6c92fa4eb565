// The reader itself: start-up, the main key loop with its translation and dispatch
// tables, and the exit sequence. Everything it does reaches the outside world
// through the Pc; it ends only by Pc::Terminate (ProgramTerminated), and every
// ending runs here: the exit sequence, or its tail alone when the host asks the
// reader to stop.
#pragma once

#include <cstdint>
#include <optional>

#include "data/shipped_data.h"
#include "menu/menu_navigation.h"
#include "music/background_music.h"
#include "platform/pc.h"

namespace kvt8::frame {

// The code the main loop dispatches on for a key code it read, after translating
// keypad minus and plus, Right and Left.
std::uint16_t TranslateKey(std::uint16_t key_code);

enum class Action {
  kSelectItem,
  kMoveUp,
  kMoveDown,
  kCloseSubmenu,
  kExit,
  kQuieter,
  kLouder,
  kToggleMusic,
  kNone
};
Action DispatchKey(std::uint16_t translated_key_code);

// What choosing an article does; the viewer fills it in.
class ArticleViewer {
 public:
  virtual void ViewArticle(const char* file_name) = 0;

 protected:
  ~ArticleViewer() = default;
};

class Program final : private menu::MenuActions {
 public:
  // Pre: everything passed outlives the Program. `viewer` may be null: choosing an
  // article then does nothing.
  Program(platform::Pc& pc, const data::ProgramData& data, music::MusicPlayer& player,
          ArticleViewer* viewer = nullptr);

  // StartUp, then MainLoop. Never returns: ends by throwing ProgramTerminated,
  // through ExitSequence, or through EndNow when a wait of the host throws
  // platform::StopRequested.
  [[noreturn]] void Run();

  // The end of the exit sequence without the logo's pause: the music stopped, text
  // mode 3, the credits, exit code 0. Every wait the host can stop in leaves the
  // program between two steps, so this may follow any of them.
  [[noreturn]] void EndNow();

  // The parts, for tests.
  void StartUp();
  [[noreturn]] void MainLoop();
  [[noreturn]] void ExitSequence() override;
  menu::MenuNavigator& Menus() { return menus_; }
  music::BackgroundMusic& Music() { return music_; }

 private:
  void ViewArticle(const char* file_name) override;

  platform::Pc& pc_;
  const data::ProgramData& data_;
  music::BackgroundMusic music_;
  menu::MenuNavigator menus_;
  ArticleViewer* viewer_;
};

}  // namespace kvt8::frame
