#pragma once

#include <span>
#include <string>
#include <string_view>

#include "check/finding.hpp"

// The machine-read forms of a check's findings, for CI.
namespace morvane::check {

// A JSON array of the findings, one object each: file, line and column (null when the finding is
// about the file as a whole), severity ("error" or "warning"), rule, dialects (an array of
// dialect keys, empty when the finding holds whatever the dialect) and message. Text that is not
// valid UTF-8 has U+FFFD in its place.
std::string format_json(std::span<const Finding> findings);

// A SARIF 2.1.0 log of one run: the tool with every rule, and one result per finding with its
// place in the project, columns counted in characters. `version` is the tool's version.
std::string format_sarif(std::span<const Finding> findings, std::string_view version);

// The finding as a CI workflow command, "::error file=F,line=L,col=C,title=RULE::message", which
// shows it on the line in the change; '%', CR and LF are escaped in the message, and ':' and ','
// too in the properties.
std::string format_github(const Finding& finding);

// `text` as a JSON string, in double quotes.
std::string json_string(std::string_view text);

}  // namespace morvane::check
