#include "frontends/terminal/keyboard_model.h"

namespace kvt8::terminal {

void AppendMake(const KeyStroke& key, std::vector<std::uint8_t>& out) {
  if (key.shift) out.push_back(scan::kLeftShift);
  if (key.ctrl) out.push_back(scan::kCtrl);
  if (key.alt) out.push_back(scan::kAlt);
  if (key.grey) out.push_back(scan::kGreyPrefix);
  out.push_back(key.scan_code);
}

void AppendBreak(const KeyStroke& key, std::vector<std::uint8_t>& out) {
  if (key.grey) out.push_back(scan::kGreyPrefix);
  out.push_back(static_cast<std::uint8_t>(key.scan_code | scan::kBreakBit));
  if (key.alt) out.push_back(static_cast<std::uint8_t>(scan::kAlt | scan::kBreakBit));
  if (key.ctrl) out.push_back(static_cast<std::uint8_t>(scan::kCtrl | scan::kBreakBit));
  if (key.shift) out.push_back(static_cast<std::uint8_t>(scan::kLeftShift | scan::kBreakBit));
}

void SynthesizedReleases::Accept(const KeyStroke& key, KeyAction action, platform::Nanoseconds) {
  // Releases never come from such a terminal; if one does, the timeout covers it.
  if (action == KeyAction::kRelease) return;
  if (queue_.size() == kQueueLimit) queue_.pop_front();
  queue_.push_back(key);
}

void SynthesizedReleases::TakeDue(platform::Nanoseconds now, std::vector<std::uint8_t>& out) {
  if (held_) {
    const bool other_key_next = !queue_.empty() && queue_.front() != *held_;
    if (other_key_next || now >= last_make_ + kHoldTimeout) {
      AppendBreak(*held_, out);
      held_.reset();
    }
  }
  if (!queue_.empty()) {
    held_ = queue_.front();
    queue_.pop_front();
    AppendMake(*held_, out);
    last_make_ = now;
  }
}

std::optional<platform::Nanoseconds> SynthesizedReleases::Deadline(platform::Nanoseconds now) const {
  if (!queue_.empty()) return now;
  if (held_) return last_make_ + kHoldTimeout;
  return std::nullopt;
}

}  // namespace kvt8::terminal
