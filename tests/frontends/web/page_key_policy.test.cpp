// Which keys the page keeps from the browser.
#include "frontends/web/model/page_key_policy.h"

#include <gtest/gtest.h>

namespace kvt8::web {
namespace {

// One row of the table below: a key by its KeyboardEvent.code, the modifiers down with it, and the
// use UseOfKey must return for that pair.
struct PolicyCase {
  const char* code;
  HeldModifiers held;
  PageKeyUse use;
};

// Holds no state; it exists so that each row runs as a test of its own, and one failing row does
// not hide the rest.
class KeyPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(KeyPolicy, TheReadersKeysAreTakenAndTheBrowsersShortcutsLeftAlone) {
  const PolicyCase& c = GetParam();
  // The row is spelled out because gtest has no printer for PolicyCase and names the tests by
  // index only.
  EXPECT_EQ(UseOfKey(c.code, c.held), c.use)
      << c.code << " alt " << c.held.alt << " ctrl " << c.held.ctrl << " meta " << c.held.meta;
}

// Filled by position, as alt, ctrl, meta: a change in the order of these flags would still compile
// but give the rows other modifiers.
constexpr HeldModifiers kNone{}, kAlt{true, false, false}, kCtrl{false, true, false},
    kMeta{false, false, true};

// Several codes come back with other modifiers to show that the pair decides: Enter is the
// reader's alone, fullscreen with Alt and the browser's with Ctrl.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPolicy,
    ::testing::Values(
        // Keys that would scroll or navigate the page are the reader's.
        PolicyCase{"ArrowDown", kNone, PageKeyUse::kReader},
        PolicyCase{"PageDown", kNone, PageKeyUse::kReader},
        PolicyCase{"Home", kNone, PageKeyUse::kReader},
        PolicyCase{"Enter", kNone, PageKeyUse::kReader},
        PolicyCase{"Escape", kNone, PageKeyUse::kReader},
        PolicyCase{"Minus", kNone, PageKeyUse::kReader},
        PolicyCase{"Equal", kNone, PageKeyUse::kReader},
        PolicyCase{"KeyM", kNone, PageKeyUse::kReader},
        PolicyCase{"NumpadAdd", kNone, PageKeyUse::kReader},
        PolicyCase{"Numpad2", kNone, PageKeyUse::kReader},
        PolicyCase{"KeyX", kAlt, PageKeyUse::kReader},
        PolicyCase{"KeyQ", kAlt, PageKeyUse::kReader},
        PolicyCase{"Enter", kAlt, PageKeyUse::kFullscreen},
        // Keys the reader does not use, and every shortcut, stay the browser's.
        PolicyCase{"KeyX", kNone, PageKeyUse::kBrowser},
        PolicyCase{"Space", kNone, PageKeyUse::kBrowser},
        PolicyCase{"Tab", kNone, PageKeyUse::kBrowser},
        PolicyCase{"F5", kNone, PageKeyUse::kBrowser},
        PolicyCase{"ArrowLeft", kAlt, PageKeyUse::kBrowser},  // back
        PolicyCase{"Minus", kCtrl, PageKeyUse::kBrowser},     // zoom
        PolicyCase{"Equal", kCtrl, PageKeyUse::kBrowser},
        PolicyCase{"KeyQ", kCtrl, PageKeyUse::kBrowser},
        PolicyCase{"ArrowDown", kMeta, PageKeyUse::kBrowser},
        PolicyCase{"Enter", kCtrl, PageKeyUse::kBrowser}));

}  // namespace
}  // namespace kvt8::web
