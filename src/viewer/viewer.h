// The article viewer, from the choice of an article to the return to the menu:
// saves the screen, loads and indexes the file, draws the viewer, takes the
// keyboard over and scrolls the text until Esc, Enter or grey Left; then puts the
// screen back exactly as it was, releases the article and gives the keyboard back.
#pragma once

#include <array>
#include <cstdint>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "platform/dos_memory.h"
#include "platform/pc.h"
#include "screen/text_screen.h"
#include "viewer/article.h"
#include "viewer/viewer_display.h"
#include "viewer/viewer_keyboard.h"
#include "viewer/viewer_layout.h"

namespace kvt8::viewer {

class Viewer final : public frame::ArticleViewer {
 public:
  // Uses the data's viewer frame image and viewer layout, and the system memory.
  // Pre: everything passed outlives the Viewer.
  Viewer(platform::Pc& pc, const data::ProgramData& data);
  // The same with the article blocks taken from `memory`.
  Viewer(platform::Pc& pc, const data::ProgramData& data, platform::DosMemory& memory);

  // Returns when the user leaves or the article cannot be loaded; the screen is
  // then exactly as at the call, the keyboard vector is what it was and the
  // article's memory is released. An exception from the platform (a scripted
  // session running dry) leaves the same way before it goes on.
  void ViewArticle(const char* file_name) override;

  // Holds the retrace wait of every redraw: at most one display frame.
  void WaitRetrace() { pc_.WaitRetrace(); }

 private:
  // Redraw and Poll, alternately, until a leave key.
  void RunViewerLoop(ViewerDisplay& display);
  void Leave();

  platform::Pc& pc_;
  screen::ScreenImageView frame_image_;
  ViewerLayout layout_;
  Article article_;
  ViewerKeyboard keyboard_;
  std::array<std::uint8_t, screen::kScreenBytes> saved_screen_{};
};

}  // namespace kvt8::viewer
