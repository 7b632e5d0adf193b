// Builds projects with morvane, then checks every script that the build wrote with check.mjs, in
// all four dialects: the script of each entity, the install script, and the migration script where
// it exists.
//   node projects_test.mjs template   the project that `morvane init` makes, all dialects selected
//   node projects_test.mjs fixture    awkward but valid content; its comments must arrive unchanged
//   node projects_test.mjs keys       tests/postgres/keys, which uses every key a model can give
//   node projects_test.mjs generated  a synthetic project of a few hundred entities
//   node projects_test.mjs generated-keys  the same with identities, unique keys, defaults,
//                                     allowed values, roles, delete rules and indexes
//   node projects_test.mjs typed      the same with the template's type standard, its attributes of
//                                     every logical type with lengths, precisions and scales
//   node projects_test.mjs migrations the migration scripts between revisions of the template
//                                     (tests/migrate/revisions.sh), both ways, and between a
//                                     generated project and a mutated copy, both ways, with and
//                                     without the type standard
// Environment: MORVANE_BINARY (the built program); MORVANE_BENCHGEN (the project generator of
// bench/) for the generated project and the migrations.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { checkScript, commentsOf, formatFailure, parserDialects } from './check.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shippedTypes = path.join(here, '..', '..', 'templates', 'project', 'standards', 'types.yml');

const dialects = Object.keys(parserDialects);

function required(name) {
    const value = process.env[name];
    if (!value) throw new Error(`${name} is not set`);
    return value;
}

function run(program, args) {
    try {
        return execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
        throw new Error(`${path.basename(program)} ${args.join(' ')} failed with status ${e.status}:\n${e.stdout}${e.stderr}`);
    }
}

const build = (project) => run(required('MORVANE_BINARY'), ['build', project]);

// Checks the scripts of every dialect; `scripts` are the file names expected in target/<dialect>/.
// Returns the parsed statements of each dialect's per-entity scripts and of its install script.
function checkProject(project, scripts) {
    const failures = [];
    const parsed = {};
    for (const dialect of dialects) {
        const target = path.join(project, 'target');
        const folder = path.join(target, dialect);
        assert.deepEqual(fs.readdirSync(folder).sort(), [...scripts].sort(), `the scripts in ${folder}`);
        const files = scripts.map((name) => path.join(folder, name));
        const install = path.join(target, `${dialect}.sql`);
        assert.ok(fs.existsSync(install), `build wrote no install script ${install}`);
        files.push(install);
        const migration = path.join(target, 'migrations', `${dialect}.sql`);
        if (fs.existsSync(migration)) files.push(migration);
        parsed[dialect] = { entities: [], install: null };
        for (const file of files) {
            const result = checkScript(fs.readFileSync(file, 'utf8'), dialect);
            failures.push(...result.failures.map((f) => formatFailure(path.relative(project, file), f)));
            if (file === install) parsed[dialect].install = result.statements;
            else if (path.dirname(file) === folder) parsed[dialect].entities.push(...result.statements);
        }
    }
    if (failures.length > 0) assert.fail(`${failures.length} statements failed the check:\n\n${failures.join('\n\n')}`);
    return parsed;
}

function withFolder(body) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-sql-'));
    try {
        body(dir);
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// ---- the fixture ------------------------------------------------------------------------------

// Descriptions that each database's literal must carry unchanged: quotes, backslashes (before a
// letter, a quote, a line break and at the very end), line breaks, a tab, text that looks like SQL,
// and text outside ASCII.
const fixture = [
    {
        entity: 'Customer',
        description: 'A person or company.\nSecond line; with a semicolon -- and what looks like a comment /* too */',
        attributes: [
            { name: 'id', type: 'identifier', key: true, description: "Surrogate key; it's no customer's \"number\"" },
            { name: 'full_name', type: 'text', required: true, description: 'As written: Ærøskøbing, Straße, Łódź, 東京, Ελλάδα 🙂' },
            { name: 'referred_by', type: 'identifier', description: 'The customer who brought this one in' },
            { name: 'registered_at', type: 'datetime', description: '' },
            { name: 'birthday', type: 'date' },
            { name: 'is_active', type: 'boolean', required: true, description: "It ends with a quote'" },
            { name: 'score', type: 'integer', description: "''" },
        ],
        relationships: [{ entity: 'Customer', source: 'referred_by', target: 'id' }],
    },
    {
        // Its key is the whole foreign key: Oracle has the index of the key already.
        entity: 'Customer Profile',
        description: 'C:\\new\\table, a path whose \\n and \\t stay as written',
        attributes: [
            { name: 'customer_id', type: 'identifier', key: true },
            { name: 'note', type: 'text', description: 'ends in a backslash \\' },
            { name: 'motto', type: 'text', description: "a backslash before a quote \\' and a doubled one \\''" },
        ],
        relationships: [{ entity: 'Customer', source: 'customer_id', target: 'id' }],
    },
    {
        entity: 'Country',
        attributes: [{ name: 'country_code', type: 'text', key: true, description: 'ISO 3166-1 alpha-2' }],
    },
    {
        entity: 'Sales Order',
        description: 'a backslash at the end of a line \\\nand the line after it',
        attributes: [
            { name: 'order_id', type: 'identifier', key: true },
            { name: 'customer_id', type: 'identifier', required: true, description: 'Tab\there, then\r\na Windows line end' },
            { name: 'ship_country_code', type: 'text', description: '%s $1 $$ :name &amp; @schema' },
            { name: 'bill_country_code', type: 'text' },
        ],
        // Two relationships to one table, whose constraints and indexes need names of their own.
        relationships: [
            { entity: 'Customer', source: 'customer_id', target: 'id' },
            { entity: 'Country', source: 'ship_country_code', target: 'country_code' },
            { entity: 'Country', source: 'bill_country_code', target: 'country_code' },
        ],
    },
    {
        entity: 'Product',
        attributes: [{ name: 'product_code', type: 'text', key: true }, { name: 'title', type: 'text', description: 'Überschrift' }],
    },
    {
        // A composite key whose first column is also a foreign key.
        entity: 'Order Line',
        description: 'One product on one order',
        attributes: [
            { name: 'order_id', type: 'identifier', key: true },
            { name: 'line_number', type: 'integer', key: true },
            { name: 'product_code', type: 'text', required: true },
            { name: 'quantity', type: 'integer', description: 'never negative' },
        ],
        relationships: [
            { entity: 'Sales Order', source: 'order_id', target: 'order_id' },
            { entity: 'Product', source: 'product_code', target: 'product_code' },
        ],
    },
    {
        entity: 'Price',
        attributes: [
            { name: 'product_code', type: 'text', key: true },
            { name: 'valid_from', type: 'date', key: true, description: 'first day\n\nafter an empty line' },
            { name: 'amount', type: 'integer', required: true },
        ],
        relationships: [{ entity: 'Product', source: 'product_code', target: 'product_code' }],
    },
];

// The physical name of the fixture's plain names.
const physical = (name) => name.toUpperCase().replaceAll(' ', '_');
// A double-quoted YAML scalar: JSON's escapes are YAML's too.
const q = (text) => JSON.stringify(text);

function writeFixture(root) {
    fs.mkdirSync(path.join(root, 'models'), { recursive: true });
    fs.mkdirSync(path.join(root, 'standards'), { recursive: true });
    fs.writeFileSync(path.join(root, 'morvane.yml'), `dialects: [${dialects.join(', ')}]\n`);
    fs.writeFileSync(path.join(root, 'standards', 'abbreviations.yml'), 'abbreviations: {}\n');
    fs.writeFileSync(path.join(root, 'standards', 'naming.yml'), 'naming: {}\n');
    for (const e of fixture) {
        let text = `entity: ${q(e.entity)}\n`;
        if (e.description !== undefined) text += `description: ${q(e.description)}\n`;
        text += 'attributes:\n';
        for (const a of e.attributes) {
            text += `  - name: ${q(a.name)}\n    type: ${q(a.type)}\n`;
            if (a.key) text += '    primary_key: true\n';
            if (a.key || a.required) text += '    required: true\n';
            if (a.description !== undefined) text += `    description: ${q(a.description)}\n`;
        }
        if (e.relationships) {
            text += 'relationships:\n';
            for (const r of e.relationships) {
                text += `  - entity: ${q(r.entity)}\n    type: many-to-one\n` +
                    `    source_attribute: ${q(r.source)}\n    target_attribute: ${q(r.target)}\n`;
            }
        }
        fs.writeFileSync(path.join(root, 'models', `${e.entity.toLowerCase().replaceAll(' ', '_')}.yaml`), text);
    }
}

// Every non-empty description, as the comment it must become.
function fixtureComments() {
    const out = [];
    for (const e of fixture) {
        const table = physical(e.entity);
        if (e.description) out.push({ table, column: null, value: e.description });
        for (const a of e.attributes) {
            if (a.description) out.push({ table, column: physical(a.name), value: a.description });
        }
    }
    return out;
}

const sorted = (comments) => comments.map((c) => JSON.stringify(c)).sort();

// ---- the projects -----------------------------------------------------------------------------

const projects = {
    template() {
        withFolder((dir) => {
            const project = path.join(dir, 'shop');
            fs.mkdirSync(project);
            run(required('MORVANE_BINARY'), ['init', project]);
            const config = path.join(project, 'morvane.yml');
            const text = fs.readFileSync(config, 'utf8');
            const selected = text.replace(/^dialects:\n(?:[ \t]*(?:- .*|#.*)?\n?)*/m, `dialects:\n${dialects.map((d) => `  - ${d}\n`).join('')}`);
            assert.notEqual(selected, text, `no dialects list found in ${config}`);
            fs.writeFileSync(config, selected);
            build(project);
            const models = fs.readdirSync(path.join(project, 'models')).filter((n) => n.endsWith('.yaml'));
            checkProject(project, models.map((n) => n.replace(/\.yaml$/, '.sql')));
        });
    },

    fixture() {
        withFolder((dir) => {
            writeFixture(dir);
            build(dir);
            const parsed = checkProject(dir, fixture.map((e) => `${e.entity.toLowerCase()}.sql`));
            const want = sorted(fixtureComments());
            for (const dialect of dialects) {
                const { entities, install } = parsed[dialect];
                assert.deepEqual(sorted(commentsOf(entities, dialect)), want, `the comments of target/${dialect}/`);
                assert.deepEqual(sorted(commentsOf(install, dialect)), want, `the comments of target/${dialect}.sql`);
            }
        });
    },

    // tests/postgres/keys: every key a model can give, in all four dialects.
    keys() {
        withFolder((dir) => {
            const project = path.join(dir, 'keys');
            fs.cpSync(path.join(here, '..', 'postgres', 'keys'), project, { recursive: true });
            build(project);
            const models = fs.readdirSync(path.join(project, 'models'));
            const scripts = models.map((n) => fs.readFileSync(path.join(project, 'models', n), 'utf8'))
                .map((text) => /^entity: (.*)$/m.exec(text)[1].toLowerCase() + '.sql');
            checkProject(project, scripts);
        });
    },

    generated() {
        withFolder((dir) => {
            const project = path.join(dir, 'generated');
            const layout = path.join(dir, 'layout.txt');
            run(required('MORVANE_BENCHGEN'), ['--out', project, '--entities', '300', '--layout', layout]);
            build(project);
            const scripts = fs.readFileSync(layout, 'utf8').trim().split('\n').map((line) => line.split('\t')[1]);
            checkProject(project, scripts);
        });
    },

    // A synthetic project whose models use the keys beyond primary and foreign keys.
    'generated-keys'() {
        withFolder((dir) => {
            const project = path.join(dir, 'generated');
            const layout = path.join(dir, 'layout.txt');
            run(required('MORVANE_BENCHGEN'), ['--out', project, '--entities', '300', '--keys', '--layout', layout]);
            build(project);
            const scripts = fs.readFileSync(layout, 'utf8').trim().split('\n').map((line) => line.split('\t')[1]);
            checkProject(project, scripts);
        });
    },

    typed() {
        withFolder((dir) => {
            const project = path.join(dir, 'typed');
            const layout = path.join(dir, 'layout.txt');
            run(required('MORVANE_BENCHGEN'), ['--out', project, '--entities', '300', '--layout', layout, '--types', shippedTypes]);
            build(project);
            const scripts = fs.readFileSync(layout, 'utf8').trim().split('\n').map((line) => line.split('\t')[1]);
            checkProject(project, scripts);
        });
    },
};

// Runs `morvane diff OLD NEW` and checks the migration script of every dialect; returns the
// failures, each with the pair it came from.
function checkMigration(old, project) {
    run(required('MORVANE_BINARY'), ['diff', old, project]);
    const failures = [];
    for (const dialect of dialects) {
        const file = path.join(project, 'target', 'migrations', `${dialect}.sql`);
        assert.ok(fs.existsSync(file), `diff wrote no migration script ${file}`);
        const { failures: found } = checkScript(fs.readFileSync(file, 'utf8'), dialect);
        const name = `${path.basename(old)} to ${path.basename(project)}: ${path.relative(project, file)}`;
        failures.push(...found.map((f) => formatFailure(name, f)));
    }
    return failures;
}

const selectAll = (project) => fs.writeFileSync(path.join(project, 'morvane.yml'), `dialects: [${dialects.join(', ')}]\n`);

projects.migrations = () => {
    withFolder((dir) => {
        const template = path.join(here, '..', '..', 'templates', 'project');
        const revisions = path.join(dir, 'revisions');
        const names = run('bash', [path.join(here, '..', 'migrate', 'revisions.sh'), template, revisions]).trim().split('\n');
        for (const name of names) {
            selectAll(path.join(revisions, name));
            build(path.join(revisions, name));
        }
        const base = path.join(revisions, names[0]);
        const failures = [];
        for (const name of names.slice(1)) {
            failures.push(...checkMigration(base, path.join(revisions, name)));
            failures.push(...checkMigration(path.join(revisions, name), base));
        }
        const generated = path.join(dir, 'generated');
        const mutated = path.join(dir, 'mutated');
        run(required('MORVANE_BENCHGEN'), ['--out', generated, '--entities', '300']);
        run(required('MORVANE_BENCHGEN'), ['--out', mutated, '--entities', '300', '--mutate', '7']);
        build(generated);
        build(mutated);
        failures.push(...checkMigration(generated, mutated), ...checkMigration(mutated, generated));
        const typed = path.join(dir, 'typed');
        const typedMutated = path.join(dir, 'typed-mutated');
        run(required('MORVANE_BENCHGEN'), ['--out', typed, '--entities', '300', '--types', shippedTypes]);
        run(required('MORVANE_BENCHGEN'), ['--out', typedMutated, '--entities', '300', '--mutate', '7', '--types', shippedTypes]);
        build(typed);
        build(typedMutated);
        failures.push(...checkMigration(typed, typedMutated), ...checkMigration(typedMutated, typed));
        if (failures.length > 0) assert.fail(`${failures.length} statements failed the check:\n\n${failures.join('\n\n')}`);
    });
};

const chosen = process.argv.slice(2);
if (chosen.length === 0 || chosen.some((name) => !(name in projects))) {
    console.error(`usage: node projects_test.mjs ${Object.keys(projects).join('|')}...`);
    process.exit(2);
}
for (const name of chosen) test(`every script of the ${name} project passes the check`, projects[name]);
