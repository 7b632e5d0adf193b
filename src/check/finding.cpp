#include "check/finding.hpp"

#include <algorithm>
#include <charconv>

namespace morvane::check {

namespace {

// Reads a decimal number at the front of `s` and drops it; false when there is none.
bool take_number(std::string_view& s, std::size_t& n) {
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (error != std::errc() || end == s.data())
        return false;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return true;
}

bool take(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix))
        return false;
    s.remove_prefix(prefix.size());
    return true;
}

}  // namespace

std::string format_finding(const Finding& f) {
    std::string out = f.file;
    if (f.mark.line != 0) {
        out += ':' + std::to_string(f.mark.line) + ':' + std::to_string(f.mark.column);
    }
    out += f.severity == Severity::error ? ": error: " : ": warning: ";
    out += f.message;
    if (!f.dialects.empty())
        out += " [" + f.dialects + "]";
    return out;
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string format_summary(std::size_t errors, std::size_t warnings, std::size_t model_files) {
    return counted(errors, "error", "errors") + ", " + counted(warnings, "warning", "warnings") +
           " in " + counted(model_files, "model file", "model files");
}

void sort_findings(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        if (a.file != b.file)
            return a.file < b.file;
        if (a.mark.line != b.mark.line)
            return a.mark.line < b.mark.line;
        return a.mark.column < b.mark.column;
    });
}

Located split_location(std::string_view message) {
    std::string_view rest = message;
    yaml::Mark mark;
    if (take(rest, "line ") && take_number(rest, mark.line) && take(rest, ", column ") &&
        take_number(rest, mark.column) && take(rest, ": ") && mark.line != 0) {
        return {mark, rest};
    }
    return {{}, message};
}

std::string with_location(yaml::Mark mark, std::string_view message) {
    if (mark.line == 0)
        return std::string(message);
    return "line " + std::to_string(mark.line) + ", column " + std::to_string(mark.column) + ": " +
           std::string(message);
}

}  // namespace morvane::check
