// kvt8 as the end-to-end tests start it: the build's executable (KVT8_EXECUTABLE)
// with `arguments`, in `folder` (the magazine folder of the source tree unless
// given), on an xterm with the sixteen standard colours and a UTF-8 locale, so the
// bytes it writes do not depend on the environment the tests run in.
#pragma once

#include <string>
#include <vector>

#include "support/pty_process.h"

namespace kvt8::testing {

inline PtyProgram ReaderProgram(std::vector<std::string> arguments = {},
                                std::string folder = KVT8_MAGAZINE_DIR) {
  PtyProgram p;
  p.argv = {KVT8_EXECUTABLE};
  p.argv.insert(p.argv.end(), arguments.begin(), arguments.end());
  p.working_directory = std::move(folder);
  p.unset_environment = {"COLORTERM", "LC_ALL", "LC_CTYPE"};
  p.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  return p;
}

}  // namespace kvt8::testing
