#!/usr/bin/env bash
# Writes revisions of a project for the migration tests: OUT/base, a copy of PROJECT, and beside
# it one edited copy per kind of change that a model goes through. Prints their folder names, base
# first, one per line.
#   usage: revisions.sh PROJECT OUT        (PROJECT: the template that init copies)
set -euo pipefail

project=$1
out=$2
mkdir -p "$out"

# Inserts the lines of TEXT before the first line of FILE that matches PATTERN.
insert_before() {
    local file=$1 pattern=$2 text=$3
    awk -v pattern="$pattern" -v text="$text" \
        '!done && $0 ~ pattern { print text; done = 1 } { print }' "$file" >"$file.new"
    mv "$file.new" "$file"
}
# Runs the sed SCRIPT on FILE and fails when it changes nothing, so that a template edited later
# cannot turn a revision into a copy of the base without notice.
edit() {
    local file=$1 script=$2
    cp "$file" "$file.old"
    sed -i "$script" "$file"
    if cmp -s "$file" "$file.old"; then
        echo "revisions.sh: '$script' changes nothing in $file" >&2
        exit 1
    fi
    rm "$file.old"
}

revision() {
    local name=$1
    rm -rf "${out:?}/$name"
    cp -R "$project" "$out/$name"
    rm -rf "$out/$name/target"
    cd "$out/$name"
    echo "$name"
}

(revision base)

(
    revision column-added
    cat >>models/country.yaml <<'YAML'
  - name: phone_prefix
    type: text
    required: true
    description: International dialling prefix, such as +49
YAML
)

(
    revision column-dropped
    edit models/customer.yaml '/- name: email address/,+2d'
)

# Widening, narrowing and one change without any conversion (a date to a number).
(
    revision column-retyped
    edit models/order.yaml '/- name: item_count/{n;s/type: integer/type: text/}'
    edit models/order.yaml '/- name: total_amount/{n;s/type: decimal/type: identifier/}'
    edit models/order.yaml '/- name: delivery_date/{n;s/type: date/type: datetime/}'
    edit models/customer.yaml '/- name: customer_number/{n;s/type: text/type: integer/}'
    edit models/customer.yaml '/- name: is-active/{n;s/type: boolean/type: integer/}'
    edit models/customer.yaml '/- name: date_of_birth/{n;s/type: date/type: identifier/}'
)

(
    revision made-required
    edit models/customer.yaml '/- name: email address/{n;s/$/\n    required: true/}'
    edit models/customer.yaml '/- name: is-active/{n;n;/required: true/d}'
)

(
    revision key-changed
    edit models/order.yaml '/- name: order_number/{n;n;s/$/\n    primary_key: true/}'
)

(
    revision table-added
    cat >models/warehouse.yaml <<'YAML'
entity: Warehouse
description: Where the goods wait for delivery.
attributes:
  - name: warehouse_id
    type: identifier
    required: true
    primary_key: true
  - name: country_code
    type: text
    required: true
    description: The country it stands in
relationships:
  - entity: Country
    source_attribute: country_code
    target_attribute: country_code
YAML
)

(
    revision table-dropped
    rm models/order.yaml
)

(
    revision relationship-added
    insert_before models/customer.yaml '^relationships:' "  - name: billing_country_code
    type: text
    description: Where invoices are addressed"
    cat >>models/customer.yaml <<'YAML'
  - entity: Country
    type: many-to-one
    source_attribute: billing_country_code
    target_attribute: country_code
YAML
)

(
    revision relationship-dropped
    edit models/order.yaml '/- entity: Country/,$d'
)

(
    revision comments-changed
    edit models/country.yaml 's/^description: .*/description: A country, as ISO 3166-1 lists it./'
    edit models/customer.yaml "/description: Customer's legal name/d"
    edit models/order.yaml '/- name: item_count/{n;s/$/\n    description: Lines on the order/}'
)

(
    revision abbreviation-renamed
    edit standards/abbreviations.yml 's/^  customer: cust$/  customer: client/'
    edit standards/abbreviations.yml 's/^  Order: sales_order$/  Order: purchase_order/'
)

(
    revision naming-changed
    edit standards/naming.yml 's/prefix: PK_/prefix: KEY_/'
    edit standards/naming.yml 's/suffix: _fk/suffix: _idx/'
)

# Sizes that the type standard reads: a longer text, a decimal of more digits.
(
    revision sizes-widened
    edit models/customer.yaml '/- name: fullName/{n;n;s/length: 200/length: 300/}'
    edit models/order.yaml '/- name: order_number/{n;n;s/length: 20/length: 30/}'
    edit models/order.yaml '/- name: total_amount/{n;n;s/precision: 12/precision: 14/}'
)

# The type standard alone changes: the dates and times of every dialect.
(
    revision standard-changed
    edit standards/types.yml '/^  date:/,/^  [a-z]/s/postgres: DATE/postgres: TIMESTAMP(0)/'
    edit standards/types.yml '/^  datetime:/,/^  [a-z]/s/(6)/(3)/'
)

# Without a type standard the columns take each dialect's type map.
(
    revision standard-removed
    rm standards/types.yml
)

# The keys of the template taken away: its unique key, its defaults and its allowed values.
(
    revision keys-removed
    edit models/customer.yaml '/    unique: true/d'
    edit models/customer.yaml '/    default: true/d'
    edit models/order.yaml '/    default: placed/d'
    edit models/order.yaml '/    allowed_values:/d'
)

(
    revision defaults-changed
    edit models/customer.yaml 's/    default: true/    default: false/'
    edit models/order.yaml 's/    default: placed/    default: paid/'
    edit models/order.yaml 's/allowed_values: \[placed, paid, shipped, delivered\]/allowed_values: [placed, paid, shipped, delivered, returned]/'
    edit models/order.yaml '/- name: item_count/{n;s/$/\n    default: 1/}'
)

(
    revision identity-added
    edit models/order.yaml '/- name: order_id/{n;s/$/\n    identity: true/}'
)

(
    revision indexes-added
    cat >>models/order.yaml <<'YAML'
indexes:
  - [placed_at]
  - {columns: [customer_id, order_number], unique: true}
YAML
)

(
    revision delete-rule-changed
    edit models/order.yaml '/    source_attribute: customer_id/{s/$/\n    on_delete: cascade/}'
    edit models/order.yaml '/    source_attribute: delivery_country_code/{s/$/\n    on_delete: restrict/}'
)

# A foreign key of two columns to a unique key of two, beside the key of one to the same table.
(
    revision composite-reference
    cat >>models/customer.yaml <<'YAML'
unique:
  - [id, country_code]
YAML
    insert_before models/order.yaml '^relationships:' "  - name: customer_country_code
    type: text"
    cat >>models/order.yaml <<'YAML'
  - entity: Customer
    type: many-to-one
    role: home
    source_attribute: [customer_id, customer_country_code]
    target_attribute: [id, country_code]
YAML
)
