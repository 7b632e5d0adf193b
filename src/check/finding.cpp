#include "check/finding.hpp"

#include <algorithm>

namespace morvane::check {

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

}  // namespace morvane::check
