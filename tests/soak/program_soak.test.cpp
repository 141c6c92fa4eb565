// The whole program on the headless PC under a long run of random keys: menu
// moves, submenus opened and closed, articles opened, scrolled and left, the music
// keys, and the exit chain (after which the program is started again). Between two
// keys, when the program has settled, everything the user could see is checked:
//  - in the menus, the screen is byte for byte the one that its menu path gives
//    when a fresh program is driven there from start-up;
//  - in the viewer, the screen is the article model's for the window's top line;
//  - closing every submenu gives the logo back, with the main menu on it;
//  - the music's on/off state and attenuation follow the keys, and the song
//    advances exactly while the music is on;
//  - heap use stays flat from one return to the bare main menu to the next.
//
// KVT8_SOAK_EVENTS sets the number of keys (a million by default: about 2 s, 7 s
// under the sanitizers), KVT8_SOAK_SEED the random sequence (1). For example:
//   KVT8_SOAK_EVENTS=10000000 KVT8_SOAK_SEED=7 build/tests/kvt8_tests
//   --gtest_filter='ProgramSoak.*'
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "menu/menu_drawing.h"
#include "menu/menu_tree.h"
#include "music/music_player.h"
#include "platform/pc.h"
#include "platform/pc_keys.h"
#include "support/article_model.h"
#include "support/headless_host.h"
#include "support/program_script.h"
#include "viewer/viewer.h"
#include "viewer/viewer_layout.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator keeps the heap; mallinfo2 does not see into it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kvt8 {
namespace {

namespace scan = platform::scan;
using platform::Nanoseconds;
using screen::TextScreen;
using testing::ViewerKey;

// Bytes of heap in use: what the allocator has handed out and not had back.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

long EnvOr(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtol(value, nullptr, 10) : fallback;
}

// --- The keys, and what each does in the menus and in the viewer ---

enum class MenuEffect { kNone, kUp, kDown, kSelect, kClose, kQuieter, kLouder, kToggle };

struct SoakKey {
  std::vector<std::uint8_t> bytes;
  MenuEffect menu;
  ViewerKey viewer;  // kRight and kPadDown stand for "no viewer key"
  int makes = 1;     // a held key: the make repeated, then one break
  int menu_weight;
  int viewer_weight;
};

std::vector<std::uint8_t> Press(std::initializer_list<std::uint8_t> modifiers, std::uint8_t make,
                                bool grey = false, int makes = 1) {
  std::vector<std::uint8_t> bytes(modifiers);
  for (int i = 0; i < makes; ++i) {
    if (grey) bytes.push_back(scan::kGreyPrefix);
    bytes.push_back(make);
  }
  if (grey) bytes.push_back(scan::kGreyPrefix);
  bytes.push_back(scan::BreakOf(make));
  for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) {
    bytes.push_back(scan::BreakOf(*m));
  }
  return bytes;
}

constexpr std::uint8_t kShift = scan::kLeftShift, kCtrl = scan::kCtrl, kAlt = scan::kAlt;

const std::vector<SoakKey>& Keys() {
  using M = MenuEffect;
  using V = ViewerKey;
  static const std::vector<SoakKey> keys = {
      {Press({}, scan::kUp, true), M::kUp, V::kUp, 1, 14, 10},
      {Press({}, scan::kDown, true), M::kDown, V::kDown, 1, 18, 14},
      {Press({}, scan::kDown, true, 3), M::kDown, V::kDown, 3, 3, 6},  // held, two repeats
      {Press({}, scan::kUp), M::kUp, V::kPadDown, 1, 4, 2},            // keypad Up
      {Press({}, scan::kDown), M::kDown, V::kPadDown, 1, 4, 2},        // keypad Down
      {Press({}, scan::kEnter), M::kSelect, V::kEnter, 1, 10, 2},
      {Press({}, scan::kRight, true), M::kSelect, V::kRight, 1, 4, 2},
      {Press({}, scan::kRight), M::kSelect, V::kPadDown, 1, 2, 1},  // keypad Right
      {Press({}, scan::kEsc), M::kClose, V::kEsc, 1, 10, 2},
      {Press({}, scan::kLeft, true), M::kClose, V::kLeft, 1, 4, 1},
      {Press({}, scan::kLeft), M::kClose, V::kPadDown, 1, 2, 1},  // keypad Left
      {Press({}, scan::kPageUp, true), M::kNone, V::kPgUp, 1, 1, 8},
      {Press({}, scan::kPageDown, true), M::kNone, V::kPgDn, 1, 1, 10},
      {Press({}, scan::kHome, true), M::kNone, V::kHome, 1, 1, 4},
      {Press({}, scan::kEnd, true), M::kNone, V::kEnd, 1, 1, 4},
      {Press({}, scan::kMinus), M::kQuieter, V::kPadDown, 1, 4, 1},        // minus
      {Press({}, scan::kKeypadMinus), M::kQuieter, V::kPadDown, 1, 2, 1},  // keypad minus
      {Press({}, scan::kEquals), M::kLouder, V::kPadDown, 1, 4, 1},        // equals
      {Press({}, scan::kKeypadPlus), M::kLouder, V::kPadDown, 1, 2, 1},    // keypad plus
      {Press({kShift}, scan::kEquals), M::kNone, V::kPadDown, 1, 2, 1},    // plus on the main keys
      {Press({}, scan::kM), M::kToggle, V::kPadDown, 1, 2, 1},             // m
      {Press({kShift}, scan::kM), M::kToggle, V::kPadDown, 1, 1, 1},
      {Press({kCtrl}, scan::kM), M::kToggle, V::kPadDown, 1, 1, 1},
      {Press({kAlt}, scan::kM), M::kToggle, V::kPadDown, 1, 1, 1},
      {Press({}, scan::kA), M::kNone, V::kPadDown, 1, 2, 1},      // a
      {Press({kAlt}, scan::kA), M::kNone, V::kPadDown, 1, 1, 1},  // Alt-A
      {Press({}, scan::kF1), M::kNone, V::kPadDown, 1, 1, 1},     // F1
      {Press({}, scan::kSpace), M::kNone, V::kPadDown, 1, 1, 1},  // space
  };
  return keys;
}
// Esc, which the soak presses until every submenu is closed.
constexpr std::size_t kEscKey = 8;

// --- The menu tree as data ---

struct MenuLevel {
  menu::TreeRef list = 0;
  std::uint8_t selected = 0;
};
// The selected item at each open level. Ints, not bytes: GCC 12 sees a byte vector's
// comparison in the map's lookups as a memcmp of unbounded size, in optimised builds.
using MenuPath = std::vector<int>;

int ItemCount(const menu::MenuTree& tree, menu::TreeRef list) {
  int count = 0;
  for (menu::TreeRef item = list; tree.IsItem(item); item = tree.Next(item)) ++count;
  return count;
}

// The screen of `path`, reached from start-up by a fresh program: Down to each
// selection, Enter to open each submenu on the way.
TextScreen ReplayedScreen(const MenuPath& path) {
  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  music::NoSoundCard no_card;
  frame::Program program(pc, data::Shipped(), no_card);
  for (std::size_t level = 0; level < path.size(); ++level) {
    for (int i = 0; i < path[level]; ++i) host.QueueKeyPress(scan::kDown);
    if (level + 1 < path.size()) host.QueueKeyPress(scan::kEnter);
  }
  bool started = false;
  EXPECT_FALSE(testing::RunScripted(program, started));
  return pc.Screen();
}

// Every menu path of the tree with its replayed screen.
void AddReferences(const menu::MenuTree& tree, menu::TreeRef list, MenuPath path,
                   std::map<MenuPath, TextScreen>& out) {
  const int count = ItemCount(tree, list);
  for (int i = 0; i < count; ++i) {
    path.push_back(i);
    out.emplace(path, ReplayedScreen(path));
    const menu::TreeRef item = tree.ItemAt(list, static_cast<std::uint8_t>(i));
    if (tree.Kind(item) == static_cast<std::uint8_t>(menu::MenuItemKind::kSubmenu)) {
      AddReferences(tree, tree.Sublist(item), path, out);
    }
    path.pop_back();
  }
}

// --- The machine the soak runs on ---

// A player with a card that counts what it is asked to do, in fixed storage.
class CountingPlayer final : public music::MusicPlayer {
 public:
  bool DetectCard() override { return true; }
  void InitPlayer(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {
    ResetPlayer();
  }
  void ResetPlayer() override { attenuation = 0; }
  void StartSubsong(std::uint16_t) override {}
  void AdvancePlayer() override { ++advances; }
  void SetPlayerAttenuation(std::uint8_t, std::uint8_t high, std::uint8_t) override {
    attenuation = high;
  }

  long advances = 0;
  std::uint8_t attenuation = 0;
};

// Thrown from the keyboard when every key has been pressed and checked.
struct SoakOver {};

// A virtual clock and a keyboard that asks for the next key every kKeyGap, long
// after the program has dealt with the previous one.
class SoakHost final : public platform::Host {
 public:
  static constexpr Nanoseconds kKeyGap = std::chrono::milliseconds(100);

  std::function<void(std::vector<std::uint8_t>&)> next_key;
  std::vector<std::uint8_t> printed;

  Nanoseconds Now() override { return now_; }
  void Present(const TextScreen&) override {}
  bool WaitForInput(platform::ScanCodeSink& sink, std::optional<Nanoseconds> deadline) override {
    if (deadline && *deadline < due_) {
      now_ = std::max(now_, *deadline);
      return false;
    }
    now_ = std::max(now_, due_);
    due_ = now_ + kKeyGap;
    bytes_.clear();
    next_key(bytes_);
    if (bytes_.empty() && !deadline && ++idle_waits_ > 1000) {
      throw std::runtime_error("the program waits for a key while the soak has none for it");
    }
    for (const std::uint8_t byte : bytes_) sink.DeliverScanCode(byte);
    if (!bytes_.empty()) idle_waits_ = 0;
    return !bytes_.empty();
  }
  void WriteStandardOutput(std::span<const std::uint8_t> bytes) override {
    printed.insert(printed.end(), bytes.begin(), bytes.end());
  }

 private:
  Nanoseconds now_{0};
  Nanoseconds due_{0};
  std::vector<std::uint8_t> bytes_;
  int idle_waits_ = 0;
};

// One run of the program, from start-up to its exit.
struct Session {
  explicit Session(SoakHost& host)
      : pc(host), viewer(pc, data::Shipped()), program(pc, data::Shipped(), player, &viewer) {}
  platform::Pc pc;
  CountingPlayer player;
  viewer::Viewer viewer;
  frame::Program program;
};

// Article names are relative to the current directory: run in the magazine folder.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// --- The soak ---

class Soak {
 public:
  Soak(long events, unsigned seed)
      : events_(events),
        random_(seed),
        tree_(data::Shipped().menu_tree),
        layout_(viewer::ViewerLayout::FromBytes(data::Shipped().viewer_layout)) {
    AddReferences(tree_, menu::kMainListRef, {}, references_);
    LoadArticleModels(menu::kMainListRef);
    for (const SoakKey& key : Keys()) {
      menu_weights_.push_back(key.menu_weight);
      viewer_weights_.push_back(key.viewer_weight);
    }
    host_.next_key = [this](std::vector<std::uint8_t>& out) { NextKey(out); };
  }

  void Run() {
    for (;;) {
      Restart();
      Session session(host_);
      session_ = &session;
      try {
        session.program.Run();
      } catch (const platform::ProgramTerminated& end) {
        ASSERT_TRUE(exiting_) << "the program ended after key " << done_;
        EXPECT_EQ(end.exit_code, 0);
        const auto& text = data::Shipped().exit_text;
        ASSERT_TRUE(
            std::equal(host_.printed.begin(), host_.printed.end(), text.begin(), text.end() - 1))
            << "the credits were not printed at exit";
        ++exits_;
        continue;
      } catch (const SoakOver&) {
        return;
      }
    }
  }

  void Report() const {
    std::printf(
        "soak: %ld keys, %ld settled-state checks, %ld viewer visits, %ld exits and restarts, "
        "%ld returns to the logo; heap in use at the first return after warm-up %zu bytes, "
        "at the last %zu, never more than %ld above the first; resident %zu KiB\n",
        done_, checks_, visits_, exits_, logo_checks_, heap_baseline_.value_or(0), heap_last_,
        max_heap_growth_, ResidentBytes() / 1024);
  }

  long MaxHeapGrowth() const { return max_heap_growth_; }
  long LogoChecks() const { return logo_checks_; }
  long Visits() const { return visits_; }
  long Exits() const { return exits_; }

 private:
  void LoadArticleModels(menu::TreeRef list) {
    const int count = ItemCount(tree_, list);
    for (int i = 0; i < count; ++i) {
      const menu::TreeRef item = tree_.ItemAt(list, static_cast<std::uint8_t>(i));
      const auto kind = static_cast<menu::MenuItemKind>(tree_.Kind(item));
      if (kind == menu::MenuItemKind::kSubmenu) LoadArticleModels(tree_.Sublist(item));
      if (kind != menu::MenuItemKind::kArticle) continue;
      std::ifstream file(tree_.FileName(item), std::ios::binary);
      ASSERT_TRUE(file) << "no article " << tree_.FileName(item);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
      articles_.emplace(tree_.FileName(item), testing::ModelOf(bytes));
    }
  }

  void Restart() {
    path_ = {MenuLevel{menu::kMainListRef, 0}};
    in_viewer_ = false;
    exiting_ = false;
    music_on_ = true;
    attenuation_ = 0;
    advances_seen_ = -1;
    host_.printed.clear();
  }

  MenuPath Path() const {
    MenuPath path;
    for (const MenuLevel& level : path_) path.push_back(level.selected);
    return path;
  }

  // Everything the user can see and hear, once the program has settled.
  void CheckSettled() {
    ++checks_;
    const platform::Pc& pc = session_->pc;
    if (in_viewer_) {
      ASSERT_TRUE(pc.Screen() == view_->Expected(fixed_, top_))
          << "the viewer screen is not the article's at line " << top_ << " after key " << done_;
      ASSERT_NE(pc.KeyboardVector(), &session_->pc.Bios());
    } else {
      ASSERT_TRUE(pc.Screen() == references_.at(Path()))
          << "the menu screen is not its path's after key " << done_;
      ASSERT_EQ(session_->program.Menus().Depth(), path_.size() - 1);
      ASSERT_EQ(pc.KeyboardVector(), &session_->pc.Bios());
    }
    music::BackgroundMusic& music = session_->program.Music();
    ASSERT_EQ(music.MusicOn(), music_on_) << "after key " << done_;
    ASSERT_EQ(music.Attenuation(), attenuation_) << "after key " << done_;
    if (music_on_) {
      ASSERT_EQ(session_->player.attenuation, attenuation_);
    }
    const long advances = session_->player.advances;
    if (advances_seen_ >= 0) {
      ASSERT_EQ(advances > advances_seen_, music_on_)
          << "the song does not advance exactly while the music is on, after key " << done_;
    }
    advances_seen_ = advances;
  }

  // All submenus closed: the logo with the main menu on it, and the heap as before.
  void CheckLogo() {
    ++logo_checks_;
    const TextScreen& screen = session_->pc.Screen();
    const auto& image = data::Shipped().main_screen_image;
    const menu::BoxSize box = menu::MeasureMenu(tree_, menu::kMainListRef);
    for (int row = 0; row < screen::kRows; ++row) {
      for (int column = 0; column < screen::kColumns; ++column) {
        const bool in_box = row >= tree_.HeaderRow() && row < tree_.HeaderRow() + box.height &&
                            column >= tree_.HeaderColumn() &&
                            column < tree_.HeaderColumn() + box.width;
        const std::size_t at = screen::OffsetOf(row, column);
        if (in_box) continue;
        ASSERT_TRUE(screen[at] == image[at] && screen[at + 1] == image[at + 1])
            << "the logo is not back at row " << row << ", column " << column;
      }
    }
    const std::size_t heap = HeapInUse();
    heap_last_ = heap;
    if (!heap_baseline_ && done_ >= events_ / 10) heap_baseline_ = heap;
    if (heap_baseline_) {
      max_heap_growth_ =
          std::max(max_heap_growth_, static_cast<long>(heap) - static_cast<long>(*heap_baseline_));
    }
  }

  void NextKey(std::vector<std::uint8_t>& out) {
    if (exiting_) return;  // the exit sequence runs its pause
    CheckSettled();
    if (::testing::Test::HasFatalFailure()) throw SoakOver{};
    const bool closed = !in_viewer_ && path_.size() == 1;
    if (closing_ && closed) {
      CheckLogo();
      closing_ = false;
      if (::testing::Test::HasFatalFailure()) throw SoakOver{};
      if (done_ >= events_) throw SoakOver{};
      until_closing_ = std::uniform_int_distribution<long>(500, 5000)(random_);
    }
    if (done_ >= events_ || --until_closing_ <= 0) closing_ = true;

    const std::vector<int>& weights = in_viewer_ ? viewer_weights_ : menu_weights_;
    const std::size_t pick =
        closing_ ? kEscKey
                 : std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(random_);
    const SoakKey& key = Keys()[pick];
    out = key.bytes;
    if (!closing_) ++done_;
    for (int i = 0; i < key.makes; ++i) Apply(key);
  }

  void Apply(const SoakKey& key) {
    if (in_viewer_) {
      if (key.viewer == ViewerKey::kEsc || key.viewer == ViewerKey::kEnter ||
          key.viewer == ViewerKey::kLeft) {
        in_viewer_ = false;
        return;
      }
      top_ = testing::Scrolled(key.viewer, top_, view_->FirstBodyLine(), view_->article.LastLine(),
                               view_->Height());
      return;
    }
    MenuLevel& level = path_.back();
    const int count = ItemCount(tree_, level.list);
    switch (key.menu) {
      case MenuEffect::kUp:
        level.selected = static_cast<std::uint8_t>((level.selected + count - 1) % count);
        break;
      case MenuEffect::kDown:
        level.selected = static_cast<std::uint8_t>((level.selected + 1) % count);
        break;
      case MenuEffect::kClose:
        if (path_.size() > 1) path_.pop_back();
        break;
      case MenuEffect::kQuieter:
        attenuation_ = std::min(attenuation_ + 1, 63);
        break;
      case MenuEffect::kLouder:
        attenuation_ = std::max(attenuation_ - 1, 0);
        break;
      case MenuEffect::kToggle:
        music_on_ = !music_on_;
        if (music_on_) attenuation_ = 0;
        break;
      case MenuEffect::kSelect:
        Select(tree_.ItemAt(level.list, level.selected));
        break;
      case MenuEffect::kNone:
        break;
    }
  }

  void Select(menu::TreeRef item) {
    switch (static_cast<menu::MenuItemKind>(tree_.Kind(item))) {
      case menu::MenuItemKind::kSubmenu:
        path_.push_back({tree_.Sublist(item), 0});
        break;
      case menu::MenuItemKind::kExit:
        exiting_ = true;
        break;
      case menu::MenuItemKind::kArticle: {
        view_.emplace(articles_.at(tree_.FileName(item)), layout_,
                      data::Shipped().viewer_frame_image);
        fixed_ = view_->Fixed();
        top_ = view_->FirstBodyLine();
        in_viewer_ = true;
        ++visits_;
        break;
      }
      default:
        break;
    }
  }

  const long events_;
  std::mt19937 random_;
  const menu::MenuTree tree_;
  const viewer::ViewerLayout layout_;
  std::map<MenuPath, TextScreen> references_;
  std::map<std::string, testing::ArticleModel> articles_;
  std::vector<int> menu_weights_, viewer_weights_;
  SoakHost host_;
  Session* session_ = nullptr;

  // What the program should be showing.
  std::vector<MenuLevel> path_;
  bool in_viewer_ = false;
  std::optional<testing::ViewModel> view_;
  TextScreen fixed_;
  std::uint16_t top_ = 0;
  bool exiting_ = false;
  bool music_on_ = true;
  int attenuation_ = 0;
  long advances_seen_ = -1;

  bool closing_ = false;
  long until_closing_ = 2000;
  long done_ = 0, checks_ = 0, visits_ = 0, exits_ = 0, logo_checks_ = 0;
  std::optional<std::size_t> heap_baseline_;
  std::size_t heap_last_ = 0;
  long max_heap_growth_ = 0;
};

TEST(ProgramSoak, RandomKeysKeepEveryScreenTheMusicAndTheHeap) {
  const long events = EnvOr("KVT8_SOAK_EVENTS", 1000000);
  const auto seed = static_cast<unsigned>(EnvOr("KVT8_SOAK_SEED", 1));
  InDirectory magazine(std::filesystem::path(KVT8_SOURCE_DIR) / "magazine");
  Soak soak(events, seed);
  ASSERT_FALSE(HasFatalFailure());
  soak.Run();
  soak.Report();
  ASSERT_FALSE(HasFatalFailure());
  // The run went everywhere it should have.
  EXPECT_GT(soak.Visits(), 0);
  EXPECT_GT(soak.LogoChecks(), 1);
  // A block kept per article shown or per submenu opened would pass this by far.
  EXPECT_LT(soak.MaxHeapGrowth(), 64 * 1024);
}

}  // namespace
}  // namespace kvt8
