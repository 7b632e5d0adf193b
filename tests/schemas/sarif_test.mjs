// check's SARIF log against the published SARIF 2.1.0 schema (the one the @microsoft/jest-sarif
// package ships, a draft-04 schema, hence the Ajv 6 that comes with it), and against the text form
// of the same check: one result per finding, at its file, line and column, under its rule.
// Environment: MORVANE_BINARY (the built program).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { makeProject, morvane } from './project.mjs';

const require = createRequire(import.meta.resolve('@microsoft/jest-sarif'));
const Ajv = require('ajv');
const sarifSchema = require('./schemas/sarif-2.1.0-rtm.5.json');

function sarifValidator() {
    const ajv = new Ajv({ allErrors: true, schemaId: 'auto', format: 'full' });
    ajv.addMetaSchema(require('ajv/lib/refs/json-schema-draft-04.json'));
    return ajv.compile(sarifSchema);
}

// "models/a.yaml:3:5: error: message [oracle] [rule]" as its parts.
function parseText(line) {
    const m = /^(.*?)(?::(\d+):(\d+))?: (error|warning): (.*) \[([a-z-]+)\]$/.exec(line);
    assert.ok(m, line);
    return { file: m[1], line: m[2] ? Number(m[2]) : undefined, column: m[3] ? Number(m[3]) : undefined, level: m[4], message: m[5], rule: m[6] };
}

test('the SARIF log of a check validates and says what the text form says', () => {
    const { project, remove } = makeProject();
    try {
        const models = path.join(project, 'models');
        fs.writeFileSync(path.join(models, 'order.yaml'), 'entity: Order\nattributes: [{name: id, type: identifier, primary_key: true}, {name: select, type: text}]\n');
        fs.writeFileSync(path.join(models, 'odd name,100%.yaml'), 'entity: Odd\nlenght: 1\nattributes: [{name: id, type: identifier, primary_key: true}]\n');
        fs.mkdirSync(path.join(models, 'folder.yaml'));
        const text = morvane(['check'], project);
        const sarif = morvane(['check', '--format', 'sarif'], project);
        assert.equal(sarif.status, 1);
        assert.equal(sarif.stderr, text.stderr);
        const log = JSON.parse(sarif.stdout);
        const validate = sarifValidator();
        assert.ok(validate(log), JSON.stringify(validate.errors, null, 2));

        const run = log.runs[0];
        const rules = run.tool.driver.rules;
        const findings = text.stdout.trimEnd().split('\n').map(parseText);
        assert.equal(run.results.length, findings.length);
        run.results.forEach((r, i) => {
            const f = findings[i];
            assert.equal(rules[r.ruleIndex].id, r.ruleId);
            assert.equal(r.ruleId, f.rule);
            assert.equal(r.level, f.level);
            assert.equal(r.message.text, f.message);
            const where = r.locations[0].physicalLocation;
            assert.equal(decodeURIComponent(where.artifactLocation.uri), f.file);
            assert.equal(where.region?.startLine, f.line);
            assert.equal(where.region?.startColumn, f.column);
        });
        for (const id of ['reserved-word', 'unknown-key', 'invalid-model'])
            assert.ok(findings.some((f) => f.rule === id), id);
        assert.ok(findings.some((f) => f.line === undefined), 'a finding about a whole file');
    } finally {
        remove();
    }
});
