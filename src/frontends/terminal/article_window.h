// The rows the reader scrolls an article in: the text window of the viewer's
// layout, as screen rows from 0. The terminal's scroll region is kept on them
// (ScreenRenderer::SetScrollBand), so that an article's first scroll costs no more
// than the next.
#pragma once

#include "frontends/terminal/screen_renderer.h"

namespace kvt8::terminal {

ScrollBand ArticleWindowRows();

}  // namespace kvt8::terminal
