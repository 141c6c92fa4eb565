#include "platform/dos_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace kvt8::platform {
namespace {

// Blocks this large (a big article's text) are aligned to and backed by huge pages
// where the system offers them: filling them then costs a page fault per 2 MB
// instead of per 4 KB.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::uint8_t* AllocateBytes(std::size_t bytes) {
  if (bytes < kHugePageBytes) return new (std::nothrow) std::uint8_t[bytes];
  void* data = nullptr;
  const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (::posix_memalign(&data, kHugePageBytes, rounded) != 0) return nullptr;
  ::madvise(data, rounded, MADV_HUGEPAGE);  // only a hint; failure changes nothing
  return static_cast<std::uint8_t*>(data);
}

void FreeBytes(std::uint8_t* data, std::size_t bytes) {
  if (bytes < kHugePageBytes) {
    delete[] data;
  } else {
    std::free(data);
  }
}

}  // namespace

DosBlock DosMemory::Allocate(std::uint32_t paragraphs) {
  if (paragraphs == 0 || paragraphs > free_) return {};
  // Running out of memory is an answer here, not an error: nothing throws.
  std::uint8_t* data = AllocateBytes(std::size_t{paragraphs} * kParagraphBytes);
  if (data == nullptr) return {};
  if (free_ != kHeapOnly) free_ -= paragraphs;
  ++blocks_in_use_;
  return DosBlock{data, paragraphs};
}

void DosMemory::Free(DosBlock block) {
  if (!block) return;
  FreeBytes(block.data, block.Bytes());
  if (free_ != kHeapOnly) free_ += block.paragraphs;
  --blocks_in_use_;
}

DosMemory& SystemMemory() {
  static DosMemory memory;
  return memory;
}

}  // namespace kvt8::platform
