/*
 * Turns the keyboard's byte stream into per-key flags; a prefix and the byte it belongs to come in
 * separate calls, so the pending prefix has to outlast the first.
 */
#include "viewer/key_states.h"

namespace kvt8::viewer {

void KeyStates::ClearKeyStates() {
  key_state_table_.fill(0);
  pending_prefix_ = 0;
}

void KeyStates::KeyInterrupt(std::uint8_t byte) {
  if (byte == platform::scan::kGreyPrefix) {
    pending_prefix_ = platform::scan::kGreyIndexBit;
    return;
  }
  // Make code 48h after the prefix gives 48h + 80h = C8h.
  const auto index = static_cast<std::uint8_t>(platform::scan::MakeOf(byte) + pending_prefix_);
  pending_prefix_ = 0;
  key_state_table_[index] = platform::scan::IsBreak(byte) ? 0 : 1;
}

void KeyStates::ClearGreyKeys() {
  for (const std::uint8_t index :
       {key_index::kGreyPgDn, key_index::kGreyPgUp, key_index::kGreyHome, key_index::kGreyEnd,
        key_index::kGreyUp, key_index::kGreyDown, key_index::kGreyLeft, key_index::kGreyRight}) {
    key_state_table_[index] = 0;
  }
}

}  // namespace kvt8::viewer
