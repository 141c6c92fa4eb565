#include "frontends/web/model/page_keyboard.h"

#include <algorithm>

namespace kvt8::web {
namespace {

bool Contains(const std::vector<std::string>& keys, std::string_view code) {
  return std::find(keys.begin(), keys.end(), code) != keys.end();
}

void Remove(std::vector<std::string>& keys, std::string_view code) {
  keys.erase(std::remove(keys.begin(), keys.end(), code), keys.end());
}

}  // namespace

bool PageKeyboard::Press(std::string_view code, bool repeat) {
  const ScanBytes make = MakeBytesForCode(code);
  if (make.Empty()) return false;
  if (Contains(withheld_, code)) return true;
  const bool down = Contains(down_, code);
  if (repeat && !down) return true;
  if (!down) down_.emplace_back(code);
  if (queued_bytes_ + make.length > kQueueBytes) return true;  // the keyboard's buffer is full
  Enqueue({make, std::string(code), false});
  return true;
}

void PageKeyboard::Release(std::string_view code) {
  if (Contains(withheld_, code)) {
    Remove(withheld_, code);
    return;
  }
  if (!Contains(down_, code)) return;
  Remove(down_, code);
  const ScanBytes brk = BreakBytesForCode(code);
  if (!brk.Empty()) Enqueue({brk, std::string(code), true});
}

void PageKeyboard::Withhold(std::string_view code) {
  if (Contains(withheld_, code)) return;
  if (Contains(down_, code)) Remove(down_, code);
  withheld_.emplace_back(code);
}

void PageKeyboard::ReleaseAll() {
  withheld_.clear();
  while (!down_.empty()) {
    const std::string code = down_.back();
    Release(code);
  }
}

bool PageKeyboard::IsDown(std::string_view code) const { return Contains(down_, code); }

void PageKeyboard::Enqueue(Event event) {
  queued_bytes_ += event.bytes.length;
  queue_.push_back(std::move(event));
}

void PageKeyboard::TakeBatch(std::vector<std::uint8_t>& out) {
  std::vector<std::string> made;  // keys whose make is in this batch
  while (!queue_.empty()) {
    Event& event = queue_.front();
    if (event.release && Contains(made, event.code)) break;
    if (!event.release) made.push_back(std::move(event.code));
    out.insert(out.end(), event.bytes.bytes.begin(),
               event.bytes.bytes.begin() + event.bytes.length);
    queued_bytes_ -= event.bytes.length;
    queue_.pop_front();
  }
}

}  // namespace kvt8::web
