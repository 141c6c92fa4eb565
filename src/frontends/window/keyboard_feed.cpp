#include "frontends/window/keyboard_feed.h"

#include <algorithm>

namespace kvt8::window {
namespace {

bool Contains(const std::vector<SDL_Scancode>& keys, SDL_Scancode key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool Remove(std::vector<SDL_Scancode>& keys, SDL_Scancode key) {
  const auto it = std::find(keys.begin(), keys.end(), key);
  if (it == keys.end()) return false;
  keys.erase(it);
  return true;
}

void Append(const ScanBytes& bytes, bool release, std::deque<KeyBytes>& out) {
  if (bytes.length > 0) out.push_back({bytes, release});
}

}  // namespace

void KeyboardFeed::Press(SDL_Scancode key, std::deque<KeyBytes>& out) {
  if (Contains(withheld_, key)) return;
  const auto makes =
      std::count_if(out.begin(), out.end(), [](const KeyBytes& k) { return !k.release; });
  if (static_cast<std::size_t>(makes) >= kQueuedMakesLimit) return;  // the buffer is full
  if (!Contains(down_, key)) down_.push_back(key);
  Append(MakeBytes(key), false, out);
}

void KeyboardFeed::Release(SDL_Scancode key, std::deque<KeyBytes>& out) {
  if (Remove(withheld_, key)) return;
  if (Remove(down_, key)) Append(BreakBytes(key), true, out);
}

void KeyboardFeed::Withhold(SDL_Scancode key) {
  if (!Contains(withheld_, key)) withheld_.push_back(key);
}

void KeyboardFeed::ReleaseAll(std::deque<KeyBytes>& out) {
  for (auto it = down_.rbegin(); it != down_.rend(); ++it) Append(BreakBytes(*it), true, out);
  down_.clear();
  withheld_.clear();
}

bool KeyboardFeed::IsDown(SDL_Scancode key) const { return Contains(down_, key); }

void TakeBatch(std::deque<KeyBytes>& queue, std::vector<std::uint8_t>& out) {
  bool pressed = false;
  while (!queue.empty()) {
    const KeyBytes& next = queue.front();
    if (next.release && pressed) return;
    pressed = pressed || !next.release;
    out.insert(out.end(), next.bytes.bytes.begin(), next.bytes.bytes.begin() + next.bytes.length);
    queue.pop_front();
  }
}

}  // namespace kvt8::window
