#include "check/report.hpp"

#include <cstdio>
#include <vector>

#include "text/utf8.hpp"

namespace morvane::check {

namespace {

// Any severity but error comes out as "warning", so a new one needs a case here. The words are
// also SARIF level values.
std::string_view severity_name(Severity severity) {
    return severity == Severity::error ? "error" : "warning";
}

// "oracle, postgres" as its keys.
std::vector<std::string_view> dialect_keys(std::string_view dialects) {
    // The keys are views into the text behind `dialects`, which has to outlive them. An empty text
    // gives no keys, not one empty key.
    std::vector<std::string_view> keys;
    while (!dialects.empty()) {
        const std::size_t comma = dialects.find(", ");
        keys.push_back(dialects.substr(0, comma));
        // For "oracle, postgres" the comma is at 6, so the key is the first 6 characters and the
        // rest starts at 8. Without a comma the key was the whole rest, and the empty view ends
        // the loop.
        dialects =
            comma == std::string_view::npos ? std::string_view() : dialects.substr(comma + 2);
    }
    return keys;
}

std::string json_array(const std::vector<std::string_view>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i == 0 ? "" : ", ") + json_string(texts[i]);
    return out + "]";
}

// A relative path as a URI reference: bytes other than unreserved ones and '/' percent-encoded.
// An absolute path becomes a file URI.
std::string file_uri(std::string_view path) {
    std::string out = path.starts_with('/') ? "file://" : "";
    for (const char c : path) {
        // As a signed char, a byte from 0x80 up would widen to a negative int and print as more
        // than two hex digits, which the buffer below would cut.
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                           (b >= '0' && b <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        }
    }
    return out;
}

// format_sarif() writes the rules in this same order, so the result can serve as an index into its
// list. An unknown id gives the size of the list.
std::size_t rule_index(std::string_view id) {
    const std::span<const Rule* const> all = rules();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->id == id)
            return i;
    }
    return all.size();
}

// Escapes for a workflow command: its message, or also a property value.
std::string command_escaped(std::string_view text, bool property) {
    // One pass over the input, so the '%' of an escape just added is not escaped again: "50%" and
    // a newline become "50%25%0A".
    std::string out;
    for (const char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (property && c == ':')
            out += "%3A";
        else if (property && c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    // The loop has no step of its own: next_code_point() moves `pos` past what it read.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = text::next_code_point(text, pos);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // JSON demands this only below 0x20; DEL and the controls up to 0x9F are escaped as
            // well. The value is at most 0x9F, so four digits are enough, and the six characters
            // with their closing zero fit the buffer.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        } else {
            text::append_utf8(out, c);
        }
    }
    return out + "\"";
}

std::string format_json(std::span<const Finding> findings) {
    if (findings.empty())
        return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        const bool placed = f.mark.line != 0;
        out += "  {\"file\": " + json_string(f.file) +
               ", \"line\": " + (placed ? std::to_string(f.mark.line) : "null") +
               ", \"column\": " + (placed ? std::to_string(f.mark.column) : "null") +
               ", \"severity\": \"" + std::string(severity_name(f.severity)) +
               "\", \"rule\": " + json_string(f.rule) +
               ", \"dialects\": " + json_array(dialect_keys(f.dialects)) +
               ", \"message\": " + json_string(f.message) + "}";
        out += i + 1 == findings.size() ? "\n" : ",\n";
    }
    return out + "]\n";
}

std::string format_sarif(std::span<const Finding> findings, std::string_view version) {
    std::string out =
        "{\n"
        "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
        "  \"version\": \"2.1.0\",\n"
        "  \"runs\": [\n"
        "    {\n"
        "      \"tool\": {\n"
        "        \"driver\": {\n"
        "          \"name\": \"morvane\",\n"
        "          \"version\": " +
        json_string(version) +
        ",\n"
        "          \"rules\": [\n";
    // Every rule is listed, whether or not a finding has it, because ruleIndex below counts places
    // in this array.
    const std::span<const Rule* const> all = rules();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Rule& r = *all[i];
        out += "            {\"id\": " + json_string(r.id) +
               ", \"shortDescription\": {\"text\": " + json_string(r.description) +
               "}, \"defaultConfiguration\": {\"level\": \"" +
               std::string(severity_name(r.severity)) + "\"}}";
        out += i + 1 == all.size() ? "\n" : ",\n";
    }
    out +=
        "          ]\n"
        "        }\n"
        "      },\n"
        "      \"columnKind\": \"unicodeCodePoints\",\n"
        "      \"results\": [";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        std::string message = f.message;
        if (!f.dialects.empty())
            message += " [" + f.dialects + "]";
        std::string location = "{\"artifactLocation\": {\"uri\": " + json_string(file_uri(f.file));
        // A relative path needs a base to resolve against; an absolute one is already a full URI.
        if (!f.file.starts_with('/'))
            location += ", \"uriBaseId\": \"%SRCROOT%\"";
        location += "}";
        // SARIF counts lines from 1, so a finding without a place gets no region at all.
        if (f.mark.line != 0) {
            location += ", \"region\": {\"startLine\": " + std::to_string(f.mark.line) +
                        ", \"startColumn\": " + std::to_string(f.mark.column) + "}";
        }
        location += "}";
        out += i == 0 ? "\n" : ",\n";
        out += "        {\"ruleId\": " + json_string(f.rule);
        // A finding whose rule is not in the list keeps its ruleId and goes without the index.
        if (const std::size_t index = rule_index(f.rule); index < all.size())
            out += ", \"ruleIndex\": " + std::to_string(index);
        out += ", \"level\": \"" + std::string(severity_name(f.severity)) +
               "\", \"message\": {\"text\": " + json_string(message) +
               "}, \"locations\": [{\"physicalLocation\": " + location +
               "}], \"properties\": {\"dialects\": " + json_array(dialect_keys(f.dialects)) + "}}";
    }
    // The opening bracket was written without a newline, so an empty list closes as "[]" on the
    // same line.
    out += findings.empty() ? "]\n" : "\n      ]\n";
    out +=
        "    }\n"
        "  ]\n"
        "}\n";
    return out;
}

std::string format_github(const Finding& f) {
    std::string out =
        "::" + std::string(severity_name(f.severity)) + " file=" + command_escaped(f.file, true);
    if (f.mark.line != 0) {
        out += ",line=" + std::to_string(f.mark.line) + ",col=" + std::to_string(f.mark.column);
    }
    out += ",title=" + command_escaped(f.rule, true) + "::";
    std::string message = f.message;
    if (!f.dialects.empty())
        message += " [" + f.dialects + "]";
    // The second "::" has ended the properties, so ':' and ',' can stand as they are in the
    // message.
    return out + command_escaped(message, false);
}

}  // namespace morvane::check
