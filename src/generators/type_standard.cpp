/*
 * Reads a YAML document that maps logical type names to column types per dialect, and picks from
 * it the column type of an attribute. read_type_standard checks the document and throws an Error
 * at the position of the first fault, so later code can rely on well-formed braces and accepted
 * releases. A ColumnTypes object then narrows the standard to one dialect and one target release,
 * keeping at most one regular and one otherwise form per logical type. Its resolve fills the
 * placeholders of the regular form from the attribute, or falls back to the otherwise form when a
 * value is lacking.
 */
#include "generators/type_standard.hpp"

#include <algorithm>

#include "error.hpp"
#include "generators/registry.hpp"
#include "text/closest.hpp"
#include "text/utf8.hpp"
#include "yaml/loader.hpp"

namespace morvane::generators {

namespace {

// The order here is the order in which placeholders returns names. A new entry also needs a branch
// in resolve, which treats whatever is not length or precision as scale, and a change to the
// message in read_braces.
constexpr std::string_view k_placeholders[] = {"length", "precision", "scale"};

// Marked noreturn because callers go on to use the value they have just tested, such as a dialect
// pointer that is not null.
[[noreturn]] void fail(const std::string& file, const yaml::Value& value, std::string message) {
    throw Error(std::move(message), file, value.mark.line, value.mark.column);
}

// The placeholders of `type` in order of appearance, or the fault of its braces.
struct Braces {
    // Views into the text given to read_braces, so that text must outlive this record.
    std::vector<std::string_view> names;
    // Empty when the braces are well formed; otherwise names holds just the placeholders found
    // before the fault.
    std::string fault;
};

// Scans once from left to right and stops at the first fault. "decimal({precision},{scale})" gives
// precision and scale; a placeholder used twice is listed twice.
Braces read_braces(std::string_view type) {
    Braces out;
    for (std::size_t i = 0; i < type.size(); ++i) {
        // The closing brace of a placeholder is skipped below, so one met here has no partner.
        if (type[i] == '}') {
            out.fault = "a } without its {";
            return out;
        }
        if (type[i] != '{')
            continue;
        // Looks for either brace, so that a second { before the } counts as a fault: in
        // "{{length}}" the search from the first brace stops at the second one.
        const std::size_t close = type.find_first_of("{}", i + 1);
        if (close == std::string_view::npos || type[close] != '}') {
            out.fault = "a { without its }";
            return out;
        }
        const std::string_view name = type.substr(i + 1, close - i - 1);
        // The match is exact: "{}", "{ length }" and "{Length}" are all refused.
        if (std::find(std::begin(k_placeholders), std::end(k_placeholders), name) ==
            std::end(k_placeholders)) {
            out.fault = std::string("{").append(name).append(
                "} is not a placeholder; the placeholders are {length}, {precision} and {scale}");
            return out;
        }
        out.names.push_back(name);
        i = close;
    }
    return out;
}

// A key of a logical type: a dialect key, and a release of it or not.
struct DialectKey {
    const Dialect* dialect;
    std::string release;
};

// Splits at the first space: "db 15" gives the name "db" and the release "15", and without a space
// the whole text is the name. Both parts are checked against the registry before they are
// returned.
DialectKey read_key(const std::string& file, const yaml::Value& key) {
    if (!key.is_text())
        fail(file, key, "a dialect key is " + yaml::describe(key) + ", not text");
    const std::string& s = key.scalar;
    const std::size_t space = s.find(' ');
    const std::string name = s.substr(0, space);
    const Dialect* dialect = find_dialect(name);
    if (dialect == nullptr) {
        std::vector<std::string_view> keys;
        for (const Dialect& d : dialects())
            keys.push_back(d.key);
        // Added so that a misspelled otherwise gets a suggestion too. The comparison uses the name
        // alone, so a release after it does not spoil the match.
        keys.push_back("otherwise");
        std::string message = text::quoted(s) + " is not a dialect key";
        const std::string_view close = text::closest(name, keys);
        if (!close.empty())
            message += "; did you mean " + text::quoted(close) + "?";
        else
            message += "; the keys are " + dialect_keys(", ", " and ") +
                       ", each with a release after it or not, and otherwise";
        fail(file, key, std::move(message));
    }
    if (space == std::string::npos)
        return {dialect, ""};
    const std::string release = s.substr(space + 1);
    if (dialect->releases.empty()) {
        fail(file, key,
             std::string(dialect->key) +
                 " runs one release for every account, so its key takes none: write " +
                 std::string(dialect->key));
    }
    // The ColumnTypes constructor dereferences parse_version of a release without a test, so a
    // release must pass here before it enters a form.
    if (!release_version(*dialect, release)) {
        std::string message = text::quoted(release) + " is not a release of " +
                              std::string(dialect->key) + "; the releases are ";
        for (std::size_t i = 0; i < dialect->releases.size(); ++i)
            message += (i == 0 ? "" : ", ") + std::string(dialect->releases[i]);
        fail(file, key, std::move(message));
    }
    return {dialect, release};
}

// Calls itself once for the mapping under otherwise, with the flag set. In that inner call a
// further otherwise is handed to read_key like any other key, which keeps the nesting at one
// level.
void read_forms(const std::string& file, const yaml::Value& mapping, bool otherwise,
                LogicalType& out) {
    for (const yaml::Entry& e : *mapping.entries) {
        if (!otherwise && e.key.is_text() && e.key.scalar == "otherwise") {
            if (!e.value.is_mapping()) {
                fail(file, e.value,
                     "otherwise is " + yaml::describe(e.value) +
                         ", not a mapping; write one \"dialect: type\" line per dialect under it");
            }
            read_forms(file, e.value, true, out);
            continue;
        }
        const DialectKey key = read_key(file, e.key);
        if (!e.value.is_text() || e.value.scalar.empty()) {
            fail(file, e.value,
                 "the type of " + std::string(key.dialect->key) + " is " + yaml::describe(e.value) +
                     ", not the text of a column type");
        }
        if (e.value.scalar.find('\0') != std::string::npos)
            fail(file, e.value, "the type holds a NUL character");
        const Braces braces = read_braces(e.value.scalar);
        if (!braces.fault.empty())
            fail(file, e.value,
                 "the type " + text::quoted(e.value.scalar) + " holds " + braces.fault);
        // resolve returns an otherwise type as it stands, without filling anything in, so a
        // placeholder would end up in the script.
        if (otherwise && !braces.names.empty()) {
            fail(file, e.value,
                 "an otherwise type is for attributes that give no " +
                     std::string(braces.names.front()) + ", so it cannot hold {" +
                     std::string(braces.names.front()) + "}");
        }
        out.forms.push_back({key.dialect, key.release, e.value.scalar, e.value.mark, otherwise});
    }
}

}  // namespace

// Lists each placeholder once, in the order of k_placeholders: "n({scale},{precision},{scale})"
// gives precision, scale. The views point to the constants and not into `type`, so they stay valid
// after it is gone.
std::vector<std::string_view> placeholders(std::string_view type) {
    const Braces braces = read_braces(type);
    std::vector<std::string_view> out;
    for (std::string_view p : k_placeholders) {
        if (std::find(braces.names.begin(), braces.names.end(), p) != braces.names.end())
            out.push_back(p);
    }
    return out;
}

// Returns the digits as text, ready to stand in a type. "0" passes; "007", "-1" and an integer in
// another notation such as "0x10" do not. The limit of 18 digits keeps the number within a signed
// 64-bit integer.
std::optional<std::string> whole_number(const yaml::Value& value) {
    if (value.kind != yaml::Kind::integer)
        return std::nullopt;
    const std::string& s = value.scalar;
    if (s.empty() || s.size() > 18 || (s.size() > 1 && s[0] == '0') ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return s;
}

TypeStandard read_type_standard(std::string_view text, const std::string& file) {
    TypeStandard standard;
    standard.file = file;
    const yaml::Value root = in_file(file, [&] { return yaml::load(text); });
    // A root without content is a standard with no types and not an error, so it has to be caught
    // before the mapping test below.
    if (!yaml::is_truthy(root))
        return standard;
    if (!root.is_mapping()) {
        fail(file, root,
             "the document must be a mapping with the key types at its top level, not " +
                 yaml::describe(root));
    }
    // Runs over all keys before types is looked up, so that a stray key is reported even beside a
    // valid types.
    for (const yaml::Entry& e : *root.entries) {
        if (!e.key.is_text() || e.key.scalar != "types") {
            fail(file, e.key,
                 "unknown key " +
                     (e.key.is_text() ? text::quoted(e.key.scalar) : yaml::describe(e.key)) +
                     "; the file holds the logical types under types");
        }
    }
    const yaml::Value* types = root.find("types");
    if (types == nullptr || !yaml::is_truthy(*types))
        return standard;
    if (!types->is_mapping()) {
        fail(file, *types,
             "types is " + yaml::describe(*types) +
                 ", not a mapping; write each logical type under it with its type per dialect");
    }
    for (const yaml::Entry& e : *types->entries) {
        if (!e.key.is_text() || e.key.scalar.empty())
            fail(file, e.key, "a logical type is " + yaml::describe(e.key) + ", not a name");
        if (!e.value.is_mapping()) {
            fail(file, e.value,
                 "the logical type " + text::quoted(e.key.scalar) + " is " +
                     yaml::describe(e.value) +
                     ", not a mapping; write one \"dialect: type\" line per dialect under it");
        }
        LogicalType& type = standard.types.emplace_back();
        type.name = e.key.scalar;
        type.mark = e.key.mark;
        read_forms(file, e.value, false, type);
        // Every type that reads an attribute's value needs one for the attributes without it.
        for (const TypeForm& f : type.forms) {
            if (f.otherwise || placeholders(f.type).empty())
                continue;
            const bool has_otherwise = std::any_of(
                type.forms.begin(), type.forms.end(),
                [&](const TypeForm& o) { return o.otherwise && o.dialect == f.dialect; });
            if (!has_otherwise) {
                // Points at the form that reads the value, since the entry that is asked for has
                // no position of its own.
                throw Error("the type " + text::quoted(f.type) + " reads {" +
                                std::string(placeholders(f.type).front()) +
                                "}; give the type of attributes without it under otherwise: " +
                                std::string(f.dialect->key),
                            file, f.mark.line, f.mark.column);
            }
        }
    }
    return standard;
}

// `standard` must not be null. The choices point at forms inside it, and the shared pointer keeps
// those alive as long as this object.
ColumnTypes::ColumnTypes(std::shared_ptr<const TypeStandard> standard, const Dialect& dialect,
                         Version target)
    : m_standard(std::move(standard)), m_dialect(&dialect) {
    for (const LogicalType& t : m_standard->types) {
        // Creates the entry even when no form fits the dialect, so choice can find a logical type
        // that resolve still has no column type for.
        Choice& choice = m_choices[t.name];
        // Of the forms of the dialect that hold at the target, the one of the latest release.
        const auto pick = [&](const TypeForm*& chosen, const TypeForm& f) {
            if (f.dialect != m_dialect)
                return;
            // A form without a release counts as Version{}. With forms for no release, 12 and 19
            // and a target of 16, the first is taken, 12 replaces it, and 19 is passed over as
            // later than the target.
            const Version since = f.release.empty() ? Version{} : *parse_version(f.release);
            if (since > target)
                return;
            // With >= the later entry wins when two forms have the same release.
            if (chosen == nullptr ||
                since >= (chosen->release.empty() ? Version{} : *parse_version(chosen->release)))
                chosen = &f;
        };
        for (const TypeForm& f : t.forms)
            pick(f.otherwise ? choice.otherwise : choice.form, f);
    }
}

const ColumnTypes::Choice* ColumnTypes::choice(std::string_view logical) const {
    const auto found = m_choices.find(logical);
    return found == m_choices.end() ? nullptr : &found->second;
}

// An empty result tells the caller to use another source; Statements::column_type then takes the
// dialect's type map.
std::optional<ColumnTypes::Resolved> ColumnTypes::resolve(const parser::Attribute& a) const {
    if (!a.type.is_text())
        return std::nullopt;
    const Choice* c = choice(a.type.scalar);
    if (c == nullptr)
        return std::nullopt;
    if (c->form != nullptr) {
        // A length or precision of 0 is none: the check reports it, and the type stays valid.
        const auto positive = [](const yaml::Value& v) {
            std::optional<std::string> n = whole_number(v);
            return n && *n != "0" ? n : std::nullopt;
        };
        const std::optional<std::string> length = positive(a.length);
        const std::optional<std::string> precision = positive(a.precision);
        // A scale of 0 is a real value, so it does not go through positive.
        std::optional<std::string> scale = whole_number(a.scale);
        const std::vector<std::string_view> wanted = placeholders(c->form->type);
        const auto reads = [&](std::string_view p) {
            return std::find(wanted.begin(), wanted.end(), p) != wanted.end();
        };
        // A scale left out is 0 where the precision is given, as SQL has it.
        if (!scale && precision && reads("precision"))
            scale = "0";
        // Only values that the form reads can make it incomplete; a length given for a type
        // without {length} is ignored.
        const bool complete = (!reads("length") || length) && (!reads("precision") || precision) &&
                              (!reads("scale") || scale);
        if (complete) {
            std::string out;
            const std::string& form = c->form->type;
            // Relies on read_braces having accepted this text, so a { is followed by its } and a
            // known name. With length 40, "varchar({length})" copies "varchar(", adds 40, jumps to
            // the } and then copies ")".
            for (std::size_t i = 0; i < form.size(); ++i) {
                if (form[i] != '{') {
                    out += form[i];
                    continue;
                }
                const std::size_t close = form.find('}', i);
                const std::string_view name = std::string_view(form).substr(i + 1, close - i - 1);
                out += name == "length" ? *length : name == "precision" ? *precision : *scale;
                i = close;
            }
            return Resolved{std::move(out), c->form};
        }
    }
    // Serves two cases: no regular form holds for this dialect and target, or the attribute lacks
    // a value that the form reads.
    if (c->otherwise != nullptr)
        return Resolved{c->otherwise->type, c->otherwise};
    return std::nullopt;
}

}  // namespace morvane::generators
