/*
 * Puts a yes-or-no question to the user; returning normally is the only sign of consent, and every
 * other outcome leaves by throwing Aborted.
 */
#include "cli/confirm.hpp"

#include <iostream>
#include <string>

#include "text/ascii.hpp"

namespace morvane::cli {

namespace {

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // The last non-blank must exist once a first was found: " yes\r" gives 1 and 3, hence a length
    // of 3.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool is_yes(std::string_view answer) {
    const std::string lower = text::ascii_lower(trim(answer));
    return lower == "y" || lower == "yes";
}

}  // namespace

void confirm(std::string_view question) {
    confirm(question, std::cin, std::cout);
}

void confirm(std::string_view question, std::istream& in, std::ostream& out) {
    out << question << " [y/N]: " << std::flush;
    std::string answer;
    // An answer ended by the end of input instead of a newline still counts; this fails only when
    // nothing could be read.
    if (!std::getline(in, answer)) {
        // No answer was typed, so the cursor still stands after the question.
        out << '\n' << std::flush;
        throw Aborted{};
    }
    if (!is_yes(answer))
        throw Aborted{};
}

}  // namespace morvane::cli
