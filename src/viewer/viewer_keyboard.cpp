#include "viewer/viewer_keyboard.h"

namespace kvt8::viewer {

void ViewerKeyboard::InstallKeyHandler() {
  states_.ClearKeyStates();
  queued_ = 0;
  saved_key_vector_ = pc_.SetKeyboardVector(this);
}

void ViewerKeyboard::RemoveKeyHandler() {
  if (saved_key_vector_ == nullptr) return;
  pc_.SetKeyboardVector(saved_key_vector_);
  saved_key_vector_ = nullptr;
  // Bytes still waiting arrived while the viewer had the keyboard: like every key
  // pressed in the viewer, they are never seen by the menu.
  queued_ = 0;
}

bool ViewerKeyboard::RunQueuedInterrupt() {
  if (queued_ == 0) return false;
  states_.KeyInterrupt(queue_[queue_head_]);
  queue_head_ = (queue_head_ + 1) % kQueueBytes;
  --queued_;
  return true;
}

void ViewerKeyboard::OnKeyboardByte(std::uint8_t byte) {
  // A host that hands over more than the queue holds at once gets the oldest
  // bytes taken in without a look in between, as a PC loop that fell behind.
  if (queued_ == kQueueBytes) RunQueuedInterrupt();
  queue_[(queue_head_ + queued_) % kQueueBytes] = byte;
  ++queued_;
}

}  // namespace kvt8::viewer
