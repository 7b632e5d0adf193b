// The schemas under an independent validator: Ajv's JSON Schema 2020-12 support, on the files read
// as YAML 1.1, the reading that morvane itself applies (unquoted yes and no are booleans). Every
// file of a new project passes the schema that its first line names, a generated project fails
// only where `morvane check` finds a fault too, and broken files fail both the schema and
// `morvane check` (or, for the glossary, which only the page reads, `morvane docs`) at one line.
// Environment: MORVANE_BINARY (the built program); MORVANE_BENCHGEN (the project generator of
// bench/) for the generated project.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import Ajv2020 from 'ajv/dist/2020.js';
import { LineCounter, parseDocument } from 'yaml';

import { generate, makeProject, modelineSchema, morvane, projectFiles, schemaFor, schemasDir } from './project.mjs';

// The schemas of a project, compiled once per project folder; strict, so that a keyword that the
// 2020-12 vocabulary does not define fails the compilation instead of being passed over.
function validators(project) {
    const ajv = new Ajv2020({ allErrors: true, strict: true, allowUnionTypes: true });
    const compiled = new Map();
    return (schemaFile) => {
        if (!compiled.has(schemaFile)) compiled.set(schemaFile, ajv.compile(JSON.parse(fs.readFileSync(schemaFile, 'utf8'))));
        return compiled.get(schemaFile);
    };
}

// The failures of a file against a schema, each with the 1-based line of the value at fault.
function failures(validate, file) {
    const lineCounter = new LineCounter();
    const doc = parseDocument(fs.readFileSync(file, 'utf8'), { version: '1.1', lineCounter, uniqueKeys: false });
    assert.deepEqual(doc.errors, [], `${file} is no YAML`);
    if (validate(doc.toJS({ maxAliasCount: -1 }))) return [];
    return validate.errors.map((e) => {
        const steps = e.instancePath.split('/').slice(1).map((s) => (/^\d+$/.test(s) ? Number(s) : s.replaceAll('~1', '/').replaceAll('~0', '~')));
        // A key that is not allowed is at fault itself; anything else at its value.
        let node = steps.length === 0 ? doc.contents : doc.getIn(steps, true);
        if (e.keyword === 'additionalProperties') {
            const pair = node.items.find((p) => String(p.key) === e.params.additionalProperty);
            node = pair.key;
        }
        const line = node?.range ? lineCounter.linePos(node.range[0]).line : 0;
        return { line, message: `${e.instancePath || '/'} ${e.message}`, keyword: e.keyword };
    });
}

const show = (found) => found.map((f) => `${f.line}: ${f.message}`).join('\n');

function withProject(body) {
    const made = makeProject();
    try {
        body(made.project, made.dir);
    } finally {
        made.remove();
    }
}

test('every file of a new project passes the schema that its first line names', () => {
    withProject((project) => {
        const schemaOf = validators(project);
        const files = projectFiles(project);
        assert.ok(files.length >= 7, files.join(', '));
        for (const relative of files) {
            const file = path.join(project, relative);
            const named = modelineSchema(file);
            assert.equal(named, path.join(schemasDir(project), schemaFor(relative)), relative);
            assert.equal(show(failures(schemaOf(named), file)), '', relative);
        }
    });
});

// The generator writes some logical types that no type map has, which check warns of, but which
// the shipped type standard defines, as the schema does: a line that the schema fails, check
// finds a fault at too.
test('a generated project fails its schemas only where check finds a fault', { skip: !process.env.MORVANE_BENCHGEN && 'MORVANE_BENCHGEN is not set' }, () => {
    withProject((project, dir) => {
        const schemaOf = validators(project);
        const generated = path.join(dir, 'generated');
        generate(generated, 50);
        const found = new Set(morvane(['check'], generated).stdout.split('\n').map((l) => /^([^:]+:\d+):/.exec(l)?.[1]).filter(Boolean));
        const files = projectFiles(generated);
        assert.equal(files.filter((f) => f.startsWith('models')).length, 50);
        for (const relative of files) {
            const schema = path.join(schemasDir(project), schemaFor(relative));
            for (const f of failures(schemaOf(schema), path.join(generated, relative))) {
                assert.ok(found.has(`${relative}:${f.line}`), `check finds nothing at ${relative}:${f.line}: ${f.message}`);
            }
        }
        assert.ok(found.size > 0, 'check finds no fault in the generated project any more');
    });
});

// A line of a template file replaced, and where both the schema and morvane put the fault. The
// schema's failure is on the replacement's first line, or `shift` lines below it, or on
// `schemaLine`; `says` is what morvane says, naming the file and the same line unless `at` is
// 'none' (it names no file: a usage error). A replacement
// may end in `unused:`, which takes the lines that followed the replaced one and keeps the file
// readable.
const broken = [
    { file: 'models/customer.yaml', line: '    length: 12', to: '    lenght: 12', says: /unknown key 'lenght' in an attribute: did you mean 'length'\?/ },
    { file: 'models/customer.yaml', line: 'description: A person or company that places orders.', to: 'descripton: A person', says: /unknown key 'descripton' in the model/ },
    { file: 'models/order.yaml', line: '    source_attribute: customer_id', to: '    source_attribute: customer_id\n    cardinality: one', shift: 1, says: /unknown key 'cardinality' in a relationship/ },
    { file: 'models/customer.yaml', line: '    primary_key: true', to: '    primary_key: 1', says: /'primary_key' is the number 1, which counts as true; write true or false/ },
    { file: 'models/country.yaml', line: '    required: true', to: '    required: "true"', says: /'required' is the text "true", which counts as true/ },
    { file: 'models/order.yaml', line: '    type: integer', to: '    type: number', says: /the type "number" is not one of the types of standards\/types\.yml/ },
    { file: 'models/customer.yaml', line: '    type: many-to-one', to: '    type: many-to-few', says: /the relationship type "many-to-few" is not one of/ },
    { file: 'models/customer.yaml', line: 'entity: Customer', to: 'entity: "  "', says: /Model must include a non-empty 'entity' field/ },
    { file: 'models/customer.yaml', line: 'entity: Customer', to: '# no entity', schemaLine: 4, says: /Model must include a non-empty 'entity' field/ },
    { file: 'models/country.yaml', line: 'attributes:', to: 'attributes: 5\nunused:', says: /'attributes' must be a list of attribute mappings/ },
    { file: 'models/customer.yaml', line: '  - name: fullName', to: '  - name: 2024', says: /attribute 3: 'name' is the number 2024, not text/,  },
    { file: 'models/customer.yaml', line: '  - name: fullName', to: '  - name: ""', says: /the attribute name "" becomes an empty column name/ },
    { file: 'models/country.yaml', line: 'description: A country that customers live in and orders are delivered to.', to: 'description: 2024-01-31', says: /'description' is the date 2024-01-31, not text/,  },
    { file: 'models/customer.yaml', line: '  - entity: Country', to: '  - type: many-to-one', says: /the related entity "" becomes an empty table name/ },
    { file: 'morvane.yml', line: '  - postgres', to: '  - postgresql', says: /Unknown dialect\(s\): postgresql \(did you mean postgres\?\)/, at: 'none' },
    { file: 'morvane.yml', line: '  - postgres', to: '  - 5', says: /each entry of dialects must be a dialect key .*, not the number 5/,  },
    { file: 'morvane.yml', line: 'dialects:', to: 'dialects: []\nunused:', says: /no dialect is selected/ },
    { file: 'morvane.yml', line: 'models_dir: models', to: 'models_dir: 3', says: /models_dir is the number 3, not a folder name/,  },
    { file: 'standards/abbreviations.yml', line: '  number: "no"', to: '  number: no', says: /the abbreviation of "number" is the boolean false \(written "no"\), not text/,  },
    { file: 'standards/abbreviations.yml', line: '  amount: amt', to: '  amount:', says: /the abbreviation of "amount" is an empty value, not text/,  },
    { file: 'standards/glossary.yml', line: 'terms:', to: 'terms: [Customer]\nunused:', says: /the value of terms is a list, not a mapping/,  command: 'docs' },
];

for (const c of broken) {
    test(`${c.file}: ${c.to.split('\n')[0].trim()} fails the schema and ${c.command ?? 'check'}`, () => {
        withProject((project) => {
            const file = path.join(project, c.file);
            const lines = fs.readFileSync(file, 'utf8').split('\n');
            const at = lines.indexOf(c.line);
            assert.notEqual(at, -1, `${c.file} has no line ${JSON.stringify(c.line)}`);
            lines.splice(at, 1, ...c.to.split('\n'));
            fs.writeFileSync(file, lines.join('\n'));
            const line = c.schemaLine ?? at + 1 + (c.shift ?? 0);

            const found = failures(validators(project)(modelineSchema(file)), file);
            assert.ok(found.length > 0, 'the schema accepts the file');
            assert.ok(found.some((f) => f.line === line), `no schema failure at line ${line}:\n${show(found)}`);

            const r = morvane([c.command ?? 'check'], project);
            const output = r.stdout + r.stderr;
            assert.match(output, c.says);
            const said = output.split('\n').find((l) => c.says.test(l));
            // A finding names the file relative to the project, a failure to load it in full.
            const fileAt = `${c.file.replaceAll('.', '\\.')}:${line}:`;
            if (c.at !== 'none') assert.match(said, new RegExp(`(^|/)${fileAt}`), said);
        });
    });
}
