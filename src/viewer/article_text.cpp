/*
 * Ends a loaded text in place with a zero word, needing up to four spare bytes in the block.
 */
#include "viewer/article_text.h"

namespace kvt8::viewer {

std::size_t TerminateText(std::span<std::uint8_t> block, std::size_t file_bytes) {
  std::size_t end = file_bytes;
  if (file_bytes == 0 || block[file_bytes - 1] != kLf) {
    block[end++] = kCr;
    block[end++] = kLf;
  }
  block[end++] = 0;
  block[end++] = 0;
  return end;
}

}  // namespace kvt8::viewer
