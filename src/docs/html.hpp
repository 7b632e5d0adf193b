#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane::docs {

// Replaces each & < > " ' by &amp; &lt; &gt; &quot; &#x27;, in one scan, and leaves every other
// character as it is.
std::string escape_html(std::string_view text);
// The same, appended to `out`.
void append_html(std::string& out, std::string_view text);

// Appends a table cell holding `text`, escaped.
void append_cell(std::string& out, std::string_view text);

// Appends `bytes` in base64, the standard alphabet with padding, on one line.
void append_base64(std::string& out, std::string_view bytes);

// The ids of the page's pages made valid HTML ids, which hold no ASCII whitespace and are unique:
// the first of each id without any is kept as it is, so that links to it keep working; in another,
// each such character becomes '-', and when that gives an id kept or made before, "-2", "-3", ...
// is added. The result is in the order of `ids`.
std::vector<std::string> valid_ids(std::vector<std::string> ids);

// Appends "#" and `id` as a link's href: each byte but ASCII letters, digits and - . _ ~
// percent-encoded, so that the address is valid whatever the id holds and the page's script reads
// the id back with decodeURIComponent.
void append_fragment(std::string& out, std::string_view id);

// Appends a sidebar link to the page `id`: <a class="<classes>" href="#<id>"><label></a> and a
// line break.
void append_link(std::string& out, std::string_view classes, std::string_view id,
                 std::string_view label);

}  // namespace morvane::docs
