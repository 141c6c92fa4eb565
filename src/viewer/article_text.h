// The in-memory form of an article: the file's bytes, unchanged, then CR LF when
// the file is empty or does not end with LF, then a zero word. So an article text
// always ends with LF, 0, 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvt8::viewer {

inline constexpr std::uint8_t kLf = 0x0A;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kTab = 0x09;

// Room an article text needs beyond the file's bytes: CR LF and the zero word.
inline constexpr std::size_t kTextSuffixBytes = 4;

// Appends the line end (when needed) and the zero word after the first
// `file_bytes` bytes of `block` and returns the length of the whole text.
// Pre: block.size() >= file_bytes + kTextSuffixBytes.
std::size_t TerminateText(std::span<std::uint8_t> block, std::size_t file_bytes);

}  // namespace kvt8::viewer
