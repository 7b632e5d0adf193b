#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/rules.hpp"
#include "text/closest.hpp"
#include "yaml/value.hpp"

namespace morvane::check {

// One finding of a project check, in the form that compilers use so that editors and CI can jump
// to it.
struct Finding {
    std::string file;  // relative to the project folder where it lies inside it
    yaml::Mark mark;   // line 0: about the file as a whole
    Severity severity = Severity::error;
    std::string message;
    std::string_view rule;  // the id of its Rule
    // The dialects whose databases it concerns, "oracle, postgres", in selection order; empty when
    // it concerns the model whatever the dialect.
    std::string dialects;
    // Whether `build` refuses the whole project for it: the model file cannot be loaded, a name is
    // refused, or two models would write one script.
    bool stops_build = false;
};

// "models/order.yaml:12:11: error: <message> [postgres] [reserved-word]"; "<file>: warning:
// <message> [no-models]" without a line. The rule id comes last, in brackets as the dialects are,
// so that the compilers' form still reads as file, place, severity and message.
std::string format_finding(const Finding& finding);

// "1 error", "2 errors": `n` and the word for its number.
std::string counted(std::size_t n, std::string_view one, std::string_view many);

// "2 errors, 3 warnings in 41 model files", in the singular where a count is 1.
std::string format_summary(std::size_t errors, std::size_t warnings, std::size_t model_files);

// Sorts by file (byte order), line and column, keeping the order found among equals.
void sort_findings(std::vector<Finding>& findings);

// The edit-distance suggestion lives in text/, where the project loader's messages use it too.
using text::closest;

}  // namespace morvane::check
