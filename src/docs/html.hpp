#pragma once

#include <string>
#include <string_view>

namespace morvane::docs {

// Replaces each & < > " ' by &amp; &lt; &gt; &quot; &#x27;, in one scan, and leaves every other
// character as it is.
std::string escape_html(std::string_view text);
// The same, appended to `out`.
void append_html(std::string& out, std::string_view text);

// Appends a table cell holding `text`, escaped.
void append_cell(std::string& out, std::string_view text);

// `text` as a single-quoted script string: a backslash before each backslash and single quote, and
// line breaks written as escapes, since a raw one would end the string.
std::string script_string(std::string_view text);

// Appends `id` as the value of an id attribute: HTML-escaped, and a carriage return as "&#13;",
// since the HTML parser turns a raw one into a line feed.
void append_id_attribute(std::string& out, std::string_view id);

// Appends the onclick value that shows the content page `id`: showContent('<id>'), the id made a
// script string and then HTML-escaped, so that the browser hands showContent exactly `id`.
void append_show_content(std::string& out, std::string_view id);

}  // namespace morvane::docs
