#include "viewer/viewer.h"

#include "screen/screen_ops.h"
#include "viewer/viewer_poll.h"

namespace kvt8::viewer {

Viewer::Viewer(platform::Pc& pc, const data::ProgramData& data)
    : Viewer(pc, data, platform::SystemMemory()) {}

Viewer::Viewer(platform::Pc& pc, const data::ProgramData& data, platform::DosMemory& memory)
    : pc_(pc),
      frame_image_(data.viewer_frame_image),
      layout_(ViewerLayout::FromBytes(data.viewer_layout)),
      article_(pc, memory),
      keyboard_(pc) {}

void Viewer::ViewArticle(const char* file_name) {
  // Nothing of an earlier article is held: each way out released it.
  article_.FreeArticle();
  screen::SaveScreen(pc_.Screen(), saved_screen_);
  try {
    if (article_.LoadArticle(file_name)) {
      ViewerDisplay display(pc_.Screen(), frame_image_, layout_, article_.Lines());
      display.DrawViewerFrame();
      keyboard_.InstallKeyHandler();
      display.DrawTitleLine();
      display.DrawWriterLine();
      display.SetTopLine(display.FirstBodyLine());
      display.DrawTotalLines();
      display.DrawCurrentLine();
      RunViewerLoop(display);
    }
  } catch (...) {
    Leave();
    throw;
  }
  Leave();
}

void Viewer::RunViewerLoop(ViewerDisplay& display) {
  const std::uint16_t height = layout_.WindowHeight();
  const ArticleLines lines = article_.Lines();
  for (;;) {
    // Redraw. Clearing first keeps every byte that comes during the wait and the
    // drawing; a grey key that acted acts again only on its next make code.
    keyboard_.States().ClearGreyKeys();
    WaitRetrace();
    display.DrawTextWindow();
    display.DrawCurrentLine();

    // Poll, until a key acts.
    for (;;) {
      const PollDecision decision =
          Poll(keyboard_.States(), lines, display.TopLine(), display.FirstBodyLine(), height);
      if (decision.kind == PollDecision::Kind::kLeave) return;
      if (decision.kind == PollDecision::Kind::kScroll) {
        display.SetTopLine(decision.top_line);
        break;
      }
      // Nothing applies: take the next byte in, sleeping until one comes.
      if (!keyboard_.RunQueuedInterrupt()) pc_.WaitForKeyboardByte();
    }
  }
}

void Viewer::Leave() {
  pc_.SetBorderColour(0x00);
  screen::RestoreScreen(pc_.Screen(), saved_screen_);
  article_.FreeArticle();
  keyboard_.RemoveKeyHandler();
}

}  // namespace kvt8::viewer
