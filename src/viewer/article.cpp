#include "viewer/article.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

namespace kvt8::viewer {
namespace {

constexpr std::size_t kReadPieceBytes = 0x8000;
constexpr std::uint8_t kBorderWhite = 0x0F;
constexpr std::uint8_t kBorderBlack = 0x00;

}  // namespace

bool Article::LoadArticle(const char* file_name) {
  index_block_ = memory_.Allocate(kIndexParagraphs);
  if (!index_block_) return false;

  std::optional<platform::DosFile> file = platform::DosFile::OpenForReading(file_name);
  if (!file) return false;
  const std::uint32_t size = file->SeekToEnd();

  // A file the index cannot cover is refused like one too large for memory.
  if (size <= kMaxArticleFileBytes) text_block_ = memory_.Allocate(size / 16 + 4);
  if (!text_block_) {
    file->Close();
    return false;
  }

  pc_.SetBorderColour(kBorderWhite);
  file->SeekToStart();
  const std::size_t read = ReadPieces(*file, size);
  text_bytes_ = TerminateText({text_block_.data, text_block_.Bytes()}, read);
  file->Close();
  BuildLineIndex(Text(), IndexWords());
  pc_.SetBorderColour(kBorderBlack);
  return true;
}

std::size_t Article::ReadPieces(platform::DosFile& file, std::uint32_t size) {
  // Each read asks for a full piece, but never for more than the size taken at
  // the start, so a file that grew meanwhile cannot overrun the block; the first
  // piece that comes back short (0 included) is the last.
  std::size_t offset = 0;
  for (;;) {
    const std::size_t asked = std::min(kReadPieceBytes, std::size_t{size} - offset);
    const std::size_t got = file.Read({text_block_.data + offset, asked});
    offset += got;
    if (got < kReadPieceBytes) return offset;
  }
}

void Article::FreeArticle() {
  memory_.Free(index_block_);
  memory_.Free(text_block_);
  index_block_ = {};
  text_block_ = {};
  text_bytes_ = 0;
}

LineIndex Article::IndexWords() const {
  // The block is 32,768 bytes of suitably aligned heap memory, used as words only.
  return LineIndex(std::launder(reinterpret_cast<std::uint16_t*>(index_block_.data)), kIndexWords);
}

ArticleLines Article::Lines() const { return ArticleLines(Text(), IndexWords()); }

}  // namespace kvt8::viewer
