/*
 * Converts UTF-8 to ASCII spellings through ICU. Text that is already ASCII returns before the
 * transliterator is built or used; other text becomes UTF-16, is changed in place by one shared
 * transliterator and is converted back.
 */
#include "text/transliterate.hpp"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "error.hpp"
#include "text/utf8.hpp"

namespace morvane::text {

namespace {

// Building the rule set costs far more than applying it, so it is built once per run.
icu::Transliterator& latin_ascii() {
    // Initialisation of a local static runs once even with several threads; if the lambda throws,
    // the next call tries again.
    static const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status) || t == nullptr)
            throw Error(std::string("Cannot transliterate to ASCII: ") + u_errorName(status));
        return t;
    }();
    return *transliterator;
}

}  // namespace

std::string to_ascii(std::string_view utf8) {
    if (is_ascii(utf8))
        return std::string(utf8);
    // ICU takes the length as an int32_t, so a larger size must be refused before the cast below.
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw Error("Text too long to transliterate");
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    latin_ascii().transliterate(text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace morvane::text
