#pragma once

#include <string>
#include <string_view>

namespace morvane::text {

// Whether a text printed to a terminal may keep its own line layout.
enum class Lines { one, many };

// `text` as it can go to a terminal: a control character (U+0000 to U+001F, U+007F to U+009F) is
// written as "\x1b" or "\u009b", and a byte that is not part of valid UTF-8 as "\xff", so that a
// name or a file cannot move the cursor, recolour the screen or retitle the window. With
// Lines::many, line feeds and tabs stay as they are; a carriage return is escaped either way,
// since it would let the rest of a line overwrite what came before.
std::string escape_controls(std::string_view text, Lines lines);

}  // namespace morvane::text
