// The viewer's own view of the keyboard: one flag per key, set by make codes and
// cleared by break codes, at the key's index (platform::scan::KeyIndex: the make
// code, 80h higher after the E0h prefix, so the grey cursor keys sit 80h above
// their keypad twins).
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc_keys.h"

namespace kvt8::viewer {

// Key state indices of the keys the viewer acts on.
namespace key_index {
namespace scan = platform::scan;
inline constexpr std::uint8_t kEsc = scan::KeyIndex(scan::kEsc, false);
inline constexpr std::uint8_t kEnter = scan::KeyIndex(scan::kEnter, false);
inline constexpr std::uint8_t kGreyHome = scan::KeyIndex(scan::kHome, true);
inline constexpr std::uint8_t kGreyUp = scan::KeyIndex(scan::kUp, true);
inline constexpr std::uint8_t kGreyPgUp = scan::KeyIndex(scan::kPageUp, true);
inline constexpr std::uint8_t kGreyLeft = scan::KeyIndex(scan::kLeft, true);
inline constexpr std::uint8_t kGreyRight = scan::KeyIndex(scan::kRight, true);
inline constexpr std::uint8_t kGreyEnd = scan::KeyIndex(scan::kEnd, true);
inline constexpr std::uint8_t kGreyDown = scan::KeyIndex(scan::kDown, true);
inline constexpr std::uint8_t kGreyPgDn = scan::KeyIndex(scan::kPageDown, true);
}  // namespace key_index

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
  std::uint8_t PendingPrefix() const { return pending_prefix_; }

 private:
  std::array<std::uint8_t, 256> key_state_table_{};
  std::uint8_t pending_prefix_ = 0;
};

}  // namespace kvt8::viewer
