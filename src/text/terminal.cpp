/*
 * Rewrites text for display on a terminal in one pass. Runs of printable ASCII are copied whole,
 * ASCII controls are escaped or kept as the caller's line mode says, and the rest is decoded to
 * tell the controls above ASCII and malformed bytes from ordinary characters.
 */
#include "text/terminal.hpp"

#include <cstdio>

#include "text/utf8.hpp"

namespace morvane::text {

namespace {

void append_escape(std::string& out, const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

}  // namespace

std::string escape_controls(std::string_view text, Lines lines) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x20 && byte < 0x7F) {
            // A run of printable ASCII, most of any text, goes over as it is, in one piece.
            std::size_t end = pos + 1;
            while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
                   static_cast<unsigned char>(text[end]) < 0x7F)
                ++end;
            out.append(text, pos, end - pos);
            pos = end;
            continue;
        }
        if (byte < 0x80) {
            const bool kept = (byte == '\n' || byte == '\t') && lines == Lines::many;
            if (!kept) {
                append_escape(out, "\\x%02x", byte);
            } else {
                out += static_cast<char>(byte);
            }
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t c = next_code_point(text, pos);
        const std::string_view sequence = text.substr(start, pos - start);
        // The decoder returns U+FFFD for malformed bytes and for a real U+FFFD alike; only the
        // latter has the bytes EF BF BD, and it is kept.
        if (c == U'\uFFFD' && sequence != "\xef\xbf\xbd") {
            for (char b : sequence)
                append_escape(out, "\\x%02x", static_cast<unsigned char>(b));
        } else if (c <= 0x9F) {
            append_escape(out, "\\u%04x", static_cast<unsigned>(c));
        } else {
            out += sequence;
        }
    }
    return out;
}

}  // namespace morvane::text
