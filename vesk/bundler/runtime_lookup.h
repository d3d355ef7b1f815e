// Choosing the interpreter binary a bundle is built on: --runtime, else
// $VESK_RUNTIME, else "vesk" beside veskc, else the first "vesk" on $PATH.
#pragma once

#include <optional>
#include <string>

namespace vesk::bundler {

// The first candidate that is a regular file (links followed); nothing when
// none is. An explicit runtime is the only candidate, with no fallback.
std::optional<std::string> find_runtime(const std::string& explicit_runtime);

}  // namespace vesk::bundler
