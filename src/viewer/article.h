// One article file in memory: its text and line index, each in a DOS memory block
// held from LoadArticle until FreeArticle. The viewer holds one article at a time.
#pragma once

#include <cstddef>
#include <span>

#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/pc.h"
#include "viewer/line_index.h"

namespace kvt8::viewer {

class Article {
 public:
  // Pre: `pc` and `memory` outlive the Article.
  Article(platform::Pc& pc, platform::DosMemory& memory) : pc_(pc), memory_(memory) {}
  Article(const Article&) = delete;
  Article& operator=(const Article&) = delete;
  ~Article() { FreeArticle(); }

  // Reads the zero-terminated `file_name` whole and indexes it; the border is white
  // from the start of reading to the end of indexing, then black. False when the
  // index block cannot be had, the name is not a readable regular file, or the
  // text block cannot be had (a file over kMaxArticleFileBytes counts as such);
  // the border is not touched then. Blocks already obtained stay held either way.
  // Pre: no blocks are held (FreeArticle since the last load).
  bool LoadArticle(const char* file_name);

  // Releases whichever of the two blocks are held.
  void FreeArticle();

  // Pre: the last LoadArticle succeeded and FreeArticle has not run since.
  ArticleLines Lines() const;
  // The article text: the file's bytes, maybe CR LF, the zero word. Same pre.
  std::span<const std::uint8_t> Text() const { return {text_block_.data, text_bytes_}; }
  bool HoldsBlocks() const { return index_block_ || text_block_; }

 private:
  LineIndex IndexWords() const;
  // Reads the file in 32 KB pieces into the text block and returns the bytes read.
  std::size_t ReadPieces(platform::DosFile& file, std::uint32_t size);

  platform::Pc& pc_;
  platform::DosMemory& memory_;
  platform::DosBlock index_block_;
  platform::DosBlock text_block_;
  std::size_t text_bytes_ = 0;
};

}  // namespace kvt8::viewer
