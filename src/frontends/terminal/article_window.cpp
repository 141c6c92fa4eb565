/*
 * Derives the article's scroll rows from the shipped viewer layout data.
 */
#include "frontends/terminal/article_window.h"

#include "data/shipped_data.h"
#include "viewer/viewer_layout.h"

namespace kvt8::terminal {

// A window from layout row 3 to 22 gives {2, 21}.
ScrollBand ArticleWindowRows() {
  const viewer::ViewerLayout layout =
      viewer::ViewerLayout::FromBytes(data::Shipped().viewer_layout);
  // The layout counts rows from 1.
  return {layout.window_top - 1, layout.window_bottom - 1};
}

}  // namespace kvt8::terminal
