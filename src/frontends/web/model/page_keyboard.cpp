/*
 * Looks up a key's press bytes and release bytes from one code and pairs them for the key feed.
 */
#include "frontends/web/model/page_keyboard.h"

#include "frontends/web/model/dom_key_codes.h"

namespace kvt8::web {

kit::KeyScanBytes PageKeyboard::BytesOf(const std::string& code) {
  return {MakeBytesForCode(code), BreakBytesForCode(code)};
}

}  // namespace kvt8::web
