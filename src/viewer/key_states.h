// The viewer's own view of the keyboard: one flag per key, set by make codes and
// cleared by break codes, keyed by scan code (set 1) with 80h added after an E0h
// prefix, so the grey cursor keys sit 80h above their keypad twins.
#pragma once

#include <array>
#include <cstdint>

namespace kvt8::viewer {

// Key state indices of the keys the viewer acts on.
namespace key_index {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kGreyHome = 0xC7;
inline constexpr std::uint8_t kGreyUp = 0xC8;
inline constexpr std::uint8_t kGreyPgUp = 0xC9;
inline constexpr std::uint8_t kGreyLeft = 0xCB;
inline constexpr std::uint8_t kGreyRight = 0xCD;
inline constexpr std::uint8_t kGreyEnd = 0xCF;
inline constexpr std::uint8_t kGreyDown = 0xD0;
inline constexpr std::uint8_t kGreyPgDn = 0xD1;
}  // namespace key_index

inline constexpr std::uint8_t kPrefixByte = 0xE0;

class KeyStates {
 public:
  // Every flag and the pending prefix to 0.
  void ClearKeyStates();
  // What the keyboard interrupt does with one byte: E0h only marks the next byte
  // as prefixed; any other byte sets its key's flag to 1 (make, bit 7 clear) or 0
  // (break, bit 7 set). No byte is special beyond that.
  void KeyInterrupt(std::uint8_t byte);
  // Sets the flags of the eight grey keys to 0, as every redraw does first.
  void ClearGreyKeys();

  bool IsDown(std::uint8_t index) const { return key_state_table_[index] != 0; }
  const std::array<std::uint8_t, 256>& KeyStateTable() const { return key_state_table_; }
  std::uint8_t PendingPrefix() const { return pending_prefix_; }

 private:
  std::array<std::uint8_t, 256> key_state_table_{};
  std::uint8_t pending_prefix_ = 0;
};

}  // namespace kvt8::viewer
