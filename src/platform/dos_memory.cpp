#include "platform/dos_memory.h"

#include <new>

namespace kvt8::platform {

DosBlock DosMemory::Allocate(std::uint32_t paragraphs) {
  if (paragraphs == 0 || paragraphs > free_) return {};
  // nothrow: running out of memory is an answer here, not an error.
  auto* data = new (std::nothrow) std::uint8_t[std::size_t{paragraphs} * kParagraphBytes];
  if (data == nullptr) return {};
  if (free_ != kHeapOnly) free_ -= paragraphs;
  ++blocks_in_use_;
  return DosBlock{data, paragraphs};
}

void DosMemory::Free(DosBlock block) {
  if (!block) return;
  delete[] block.data;
  if (free_ != kHeapOnly) free_ += block.paragraphs;
  --blocks_in_use_;
}

DosMemory& SystemMemory() {
  static DosMemory memory;
  return memory;
}

}  // namespace kvt8::platform
