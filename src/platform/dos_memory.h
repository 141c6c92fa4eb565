// DOS memory allocation (INT 21h functions 48h and 49h) as a small portable service:
// blocks are counted in 16-byte paragraphs and come from the host heap. A DosMemory
// may be given a fixed amount of free memory, like a PC with so much conventional
// memory left; without one, only the heap limits it. Allocation never throws: a
// block that cannot be had is reported as an empty block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace kvt8::platform {

inline constexpr std::size_t kParagraphBytes = 16;

// A block handed out by DosMemory::Allocate. Plain value: whoever holds it frees it.
struct DosBlock {
  std::uint8_t* data = nullptr;
  std::uint32_t paragraphs = 0;

  std::size_t Bytes() const { return std::size_t{paragraphs} * kParagraphBytes; }
  explicit operator bool() const { return data != nullptr; }
};

class DosMemory {
 public:
  static constexpr std::uint64_t kHeapOnly = std::numeric_limits<std::uint64_t>::max();

  // `free_paragraphs`: how much may be out at once; kHeapOnly leaves it to the heap.
  explicit DosMemory(std::uint64_t free_paragraphs = kHeapOnly) : free_(free_paragraphs) {}
  DosMemory(const DosMemory&) = delete;
  DosMemory& operator=(const DosMemory&) = delete;

  // Function 48h. A block of `paragraphs` * 16 bytes, contents undefined; an empty
  // block when that much is not free or the heap refuses. A request for 0
  // paragraphs gets an empty block too.
  DosBlock Allocate(std::uint32_t paragraphs);
  // Function 49h. Pre: `block` came from this DosMemory and is not yet freed. An
  // empty block is ignored.
  void Free(DosBlock block);

  std::uint64_t FreeParagraphs() const { return free_; }
  int BlocksInUse() const { return blocks_in_use_; }

 private:
  std::uint64_t free_;
  int blocks_in_use_ = 0;
};

// The memory the program runs with: limited by the heap alone.
DosMemory& SystemMemory();

}  // namespace kvt8::platform
