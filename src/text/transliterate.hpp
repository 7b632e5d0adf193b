#pragma once

#include <string>
#include <string_view>

namespace morvane::text {

// Latin letters for any script, then their nearest ASCII spelling: "Straße" gives "Strasse",
// "Überweisung" "Uberweisung", "名前" "ming qian". Characters with no ASCII spelling stay as they
// are. Input is valid UTF-8.
std::string to_ascii(std::string_view utf8);

}  // namespace morvane::text
