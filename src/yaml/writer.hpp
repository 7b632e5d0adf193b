#pragma once

#include <string>
#include <string_view>

namespace morvane::yaml {

// `text`, valid UTF-8, written as a YAML scalar that load() reads back as exactly that text: plain
// where it is a word or a sentence that YAML 1.1 reads as text (`Surrogate key`), double-quoted
// otherwise (`"no"`, `"12"`, `"a: b"`, `""`), with its quotes, backslashes, line breaks and
// characters outside YAML's printable set written as escapes.
std::string scalar_text(std::string_view text);

}  // namespace morvane::yaml
