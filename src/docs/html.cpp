/*
 * Builds the HTML pieces a page is put together from, mostly by appending to a string the caller
 * owns, so one buffer can collect many of them. Text for elements and attributes goes through a
 * single escaping loop driven by a table made at compile time, while ids in links are
 * percent-encoded instead. The functions share no mutable state. A link finds its element only if
 * both are written from the same result of valid_ids.
 */
#include "docs/html.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace morvane::docs {

namespace {

// Which bytes escaping replaces, for a scan that looks each byte up once: the runs between them are
// copied whole.
using Replaced = std::array<bool, 256>;

constexpr Replaced replaced_bytes() {
    Replaced replaced{};
    for (unsigned char c : {'&', '<', '>', '"', '\''})
        replaced[c] = true;
    return replaced;
}

constexpr Replaced k_replaced = replaced_bytes();

bool is_html_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool is_unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Called only for bytes marked in replaced_bytes. The default stands for the apostrophe, so a byte
// added there needs its own case here.
std::string_view entity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return "&#x27;";
    }
}

// For "a<b" it copies "a", appends "&lt;", moves `plain` to 2, then copies "b" and returns. `text`
// must not point into `out`, whose buffer may move as it grows.
void append_escaped(std::string& out, std::string_view text, const Replaced& replaced) {
    std::size_t plain = 0;  // start of the run of characters not yet copied
    for (;;) {
        std::size_t i = plain;
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        while (i < text.size() && !replaced[static_cast<unsigned char>(text[i])])
            ++i;
        out.append(text.data() + plain, i - plain);
        if (i == text.size())
            return;
        out.append(entity(text[i]));
        plain = i + 1;
    }
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    append_escaped(out, text, k_replaced);
    return out;
}

void append_html(std::string& out, std::string_view text) {
    append_escaped(out, text, k_replaced);
}

void append_cell(std::string& out, std::string_view text) {
    out += "<td>";
    append_escaped(out, text, k_replaced);
    out += "</td>";
}

void append_base64(std::string& out, std::string_view bytes) {
    static constexpr char k_alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Past the end it gives 0, which fills up the last group.
    const auto byte = [&bytes](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // A lone "M" (0x4D) gives 0x4D0000, so indexes 19 and 16, then two pads: "TQ==".
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += k_alphabet[group >> 18];
        out += k_alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? k_alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? k_alphabet[group & 63] : '=';
    }
}

std::vector<std::string> valid_ids(std::vector<std::string> ids) {
    std::unordered_set<std::string> taken;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const bool valid = std::none_of(ids[i].begin(), ids[i].end(), is_html_space);
        // An id with whitespace is not entered in `taken` yet, so a later valid id keeps its form:
        // "a b", "a-b" become "a-b-2", "a-b".
        if (!valid || !taken.insert(ids[i]).second)
            changed.push_back(i);
    }
    for (std::size_t i : changed) {
        std::string& id = ids[i];
        std::replace_if(id.begin(), id.end(), is_html_space, '-');
        std::string candidate = id;
        for (int n = 2; taken.contains(candidate); ++n)
            candidate = id + '-' + std::to_string(n);
        id = candidate;
        taken.insert(id);
    }
    return ids;
}

void append_fragment(std::string& out, std::string_view id) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    out += '#';
    for (char c : id) {
        if (is_unreserved(c)) {
            out += c;
            continue;
        }
        // Unsigned, so that the shift gives 0 to 15: byte 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += k_hex[byte >> 4];
        out += k_hex[byte & 15];
    }
}

// `classes` is copied as it is, so it must already suit a quoted attribute; the encoded id needs
// no escaping.
void append_link(std::string& out, std::string_view classes, std::string_view id,
                 std::string_view label) {
    out += "<a class=\"";
    out += classes;
    out += "\" href=\"";
    append_fragment(out, id);
    out += "\">";
    append_html(out, label);
    out += "</a>\n";
}

}  // namespace morvane::docs
