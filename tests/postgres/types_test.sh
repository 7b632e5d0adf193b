#!/usr/bin/env bash
# The template's type standard on a throwaway PostgreSQL server: a model of the template with an
# attribute of every logical type, with its sizes and without, installed by the install script;
# information_schema.columns must then hold the type, length, precision and scale that the
# standard names for each. The template's decimal total takes an amount of twelve digits with its
# cents and refuses a text.
#   usage: types_test.sh path/to/morvane path/to/templates/project
set -euo pipefail

morvane=$(realpath "$1")
template=$(realpath "$2")

source "$(dirname "$0")/server.sh"

project=$work/shop
cp -R "$template" "$project"
rm -rf "$project/target"
printf 'dialects: [oracle, snowflake, postgres, sqlserver]\n' >"$project/morvane.yml"
# name|type|sizes (YAML keys) ... and what the catalog must hold: data_type|length|precision|scale
cases='
a_text|text|length: 100|character varying|100||
a_text_unsized|text||text|||
a_key|identifier||bigint||64|0
a_boolean|boolean||boolean|||
an_integer|integer||integer||32|0
a_bigint|bigint||bigint||64|0
a_smallint|smallint||smallint||16|0
a_decimal|decimal|precision: 12, scale: 2|numeric||12|2
a_decimal_whole|decimal|precision: 9|numeric||9|0
a_decimal_unsized|decimal||numeric|||
a_float|float||double precision||53|
a_date|date||date|||
a_datetime|datetime||timestamp without time zone|||
a_timestamp_tz|timestamp_tz||timestamp with time zone|||
a_time|time||time without time zone|||
a_uuid|uuid||uuid|||
a_json|json||jsonb|||
a_binary|binary|length: 16|bytea|||
a_binary_unsized|binary||bytea|||
'
{
    printf 'entity: Every Type\nattributes:\n'
    while IFS='|' read -r name type sizes _; do
        [ -n "$name" ] || continue
        printf '  - {name: %s, type: %s%s}\n' "$name" "$type" "${sizes:+, $sizes}"
    done <<<"$cases"
} >"$project/models/every_type.yaml"

out=$("$morvane" check "$project")
if [ "$(tail -n 1 <<<"$out")" != "0 errors, 0 warnings in 4 model files" ]; then
    echo "check found faults in the typed model:" >&2
    echo "$out" >&2
    exit 1
fi
"$morvane" build "$project" >/dev/null
fresh_database
in_database "$db" -f "$project/target/postgres.sql"

while IFS='|' read -r name _ _ type length precision scale; do
    [ -n "$name" ] || continue
    echo "$name|$type|$length|$precision|$scale"
done <<<"$cases" | LC_ALL=C sort >"$work/want.txt"
in_database "$db" -At -F '|' -c "
    SELECT column_name, data_type, character_maximum_length, numeric_precision, numeric_scale
    FROM information_schema.columns WHERE table_name = 'every_type'" | LC_ALL=C sort >"$work/got.txt"
if ! diff -u "$work/want.txt" "$work/got.txt"; then
    echo "The catalog's column types differ from the standard's (- standard, + catalog)" >&2
    exit 1
fi
# The fractions of a second that the standard gives the dates and times.
precisions=$(in_database "$db" -At -c "
    SELECT string_agg(column_name || '=' || datetime_precision, ' ' ORDER BY column_name)
    FROM information_schema.columns
    WHERE table_name = 'every_type' AND datetime_precision IS NOT NULL")
if [ "$precisions" != "a_date=0 a_datetime=6 a_time=6 a_timestamp_tz=6" ]; then
    echo "Unexpected fractions of a second: $precisions" >&2
    exit 1
fi

in_database "$db" -c "
    INSERT INTO country VALUES ('DE', 'Germany', true);
    INSERT INTO customer VALUES (1, 'C-0001', 'Anna Schmidt', NULL, NULL, true, 'DE', now());
    INSERT INTO sales_order VALUES (1, 'O-0001', 1, now(), NULL, 2, 1234567890.12, 'DE');"
total=$(in_database "$db" -At -c "SELECT total_amt FROM sales_order")
if [ "$total" != "1234567890.12" ]; then
    echo "The total came back as $total" >&2
    exit 1
fi
if in_database "$db" -c "
    INSERT INTO sales_order VALUES (2, 'O-0002', 1, now(), NULL, 1, 'twelve euros', 'DE')" \
    2>"$work/refused.txt"; then
    echo "A total of 'twelve euros' was accepted" >&2
    exit 1
fi
grep -q 'invalid input syntax for type numeric: "twelve euros"' "$work/refused.txt" || {
    cat "$work/refused.txt" >&2
    exit 1
}
if in_database "$db" -c "UPDATE sales_order SET total_amt = 12345678901.12" 2>/dev/null; then
    echo "A total of 13 digits before the point was accepted by NUMERIC(12,2)" >&2
    exit 1
fi
echo "PostgreSQL holds each logical type as the standard names it; the decimal total holds amounts."
