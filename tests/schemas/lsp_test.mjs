// The schemas as an editor uses them: the YAML language server, the engine behind the common
// editors' YAML support, run over its stdio protocol on the files of a project that `morvane init`
// made, with its default settings. The server finds each file's schema through the file's first
// line; the test says nothing about which schema goes where.
// Environment: MORVANE_BINARY (the built program).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { makeProject, projectFiles, schemaFor, schemasDir } from './project.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const serverMain = path.join(here, 'node_modules/yaml-language-server/bin/yaml-language-server');

// A bound against a hang only; every answer comes far sooner.
const hangBoundMs = 30000;

// A client of one language server process, speaking JSON-RPC with Content-Length framing.
class LanguageClient {
    constructor(rootUri) {
        this.rootUri = rootUri;
        this.nextId = 1;
        this.pending = new Map();
        this.diagnostics = new Map();  // uri -> [{params, resolve}] waiting or published
        this.buffer = Buffer.alloc(0);
        this.stderr = '';
        this.process = spawn(process.execPath, [serverMain, '--stdio'], { stdio: ['pipe', 'pipe', 'pipe'] });
        this.process.stdout.on('data', (chunk) => this.receive(chunk));
        this.process.stderr.on('data', (chunk) => (this.stderr += chunk));
        this.exited = new Promise((resolve) => this.process.on('exit', resolve));
    }

    send(message) {
        const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }), 'utf8');
        this.process.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
        this.process.stdin.write(body);
    }

    request(method, params) {
        const id = this.nextId++;
        this.send({ id, method, params });
        return bounded(new Promise((resolve, reject) => this.pending.set(id, { resolve, reject })), `${method}`);
    }

    notify(method, params) {
        this.send({ method, params });
    }

    receive(chunk) {
        this.buffer = Buffer.concat([this.buffer, chunk]);
        for (;;) {
            const end = this.buffer.indexOf('\r\n\r\n');
            if (end < 0) return;
            const header = this.buffer.subarray(0, end).toString('ascii');
            const length = Number(/Content-Length: (\d+)/i.exec(header)[1]);
            if (this.buffer.length < end + 4 + length) return;
            const body = this.buffer.subarray(end + 4, end + 4 + length).toString('utf8');
            this.buffer = this.buffer.subarray(end + 4 + length);
            this.dispatch(JSON.parse(body));
        }
    }

    dispatch(message) {
        if (message.id !== undefined && message.method === undefined) {
            const waiting = this.pending.get(message.id);
            this.pending.delete(message.id);
            if (message.error) waiting.reject(new Error(`${message.error.code}: ${message.error.message}`));
            else waiting.resolve(message.result);
        } else if (message.id !== undefined) {
            // The server's own requests: settings as an editor that the user left alone sends them,
            // but without the online schema catalogue, which this machine cannot reach.
            const result = message.method === 'workspace/configuration'
                ? message.params.items.map((item) => (item.section === 'yaml' ? { schemaStore: { enable: false } } : null))
                : null;
            this.send({ id: message.id, result });
        } else if (message.method === 'textDocument/publishDiagnostics') {
            this.published(message.params.uri).resolve(message.params.diagnostics);
        }
    }

    published(uri) {
        if (!this.diagnostics.has(uri)) {
            let resolve;
            const promise = new Promise((r) => (resolve = r));
            this.diagnostics.set(uri, { promise, resolve });
        }
        return this.diagnostics.get(uri);
    }

    async start() {
        await this.request('initialize', {
            processId: process.pid,
            rootUri: this.rootUri,
            workspaceFolders: [{ uri: this.rootUri, name: 'shop' }],
            capabilities: {
                workspace: { configuration: true, workspaceFolders: true },
                textDocument: {
                    completion: { completionItem: { snippetSupport: true, documentationFormat: ['markdown', 'plaintext'] } },
                    publishDiagnostics: { relatedInformation: true },
                },
            },
        });
        this.notify('initialized', {});
    }

    // Opens a document with `text` under the path `file`, which need not exist on disk, and returns
    // the diagnostics that the server publishes for it.
    open(file, text) {
        const uri = pathToFileURL(file).href;
        this.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'yaml', version: 1, text } });
        return { uri, diagnostics: bounded(this.published(uri).promise, `the diagnostics of ${file}`) };
    }

    async stop() {
        await this.request('shutdown', null);
        this.notify('exit', null);
        await this.exited;
    }
}

function bounded(promise, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`no answer for ${what}`)), hangBoundMs);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

let made;
let project;
let client;
let opened = 0;

before(async () => {
    made = makeProject();
    project = made.project;
    client = new LanguageClient(pathToFileURL(project).href);
    await client.start();
});

after(async () => {
    if (client) await client.stop();
    made?.remove();
});

// The text of a project file with one line replaced; the line's 0-based number. `line` is the whole
// line as written, the first one that reads so.
function edited(relative, line, replacement) {
    const lines = fs.readFileSync(path.join(project, relative), 'utf8').split('\n');
    const at = lines.indexOf(line);
    assert.notEqual(at, -1, `${relative} has no line ${JSON.stringify(line)}`);
    lines.splice(at, 1, ...replacement.split('\n'));
    return { text: lines.join('\n'), at };
}

// Each opening gets a file of its own beside the original, so that its diagnostics are its own and
// its first line reaches the schema by the same relative path.
function openBeside(relative, text) {
    opened += 1;
    const file = path.join(project, path.dirname(relative), `edited-${opened}${path.extname(relative)}`);
    return client.open(file, text);
}

const show = (diagnostics) => diagnostics.map((d) => `${d.range.start.line + 1}: ${d.message}`).join('\n');

const schemaOfProject = (name) => JSON.parse(fs.readFileSync(path.join(schemasDir(project), name), 'utf8'));

// Every file is clean, and the server does read the schema that the file's place calls for: a
// hover on the first key shows that schema's description of it.
test('every file of a new project passes its schema', async () => {
    const files = projectFiles(project);
    assert.ok(files.length >= 7, files.join(', '));
    for (const relative of files) {
        const file = path.join(project, relative);
        const text = fs.readFileSync(file, 'utf8');
        const { uri, diagnostics } = client.open(file, text);
        assert.equal(show(await diagnostics), '', relative);

        const lines = text.split('\n');
        const line = lines.findIndex((l) => /^[a-z_]+:/.test(l));
        const key = lines[line].slice(0, lines[line].indexOf(':'));
        const hover = await client.request('textDocument/hover', { textDocument: { uri }, position: { line, character: 1 } });
        const schema = schemaFor(relative);
        const shown = hover?.contents?.value?.replaceAll('\\', '') ?? '';
        const source = `Source: [${schema}](${pathToFileURL(path.join(schemasDir(project), schema)).href})`;
        assert.ok(shown.includes(schemaOfProject(schema).properties[key].description) && shown.includes(source),
                  `${relative}: the hover on ${key} shows ${JSON.stringify(hover)}`);
    }
});

// A broken line of a template file, and what the server says there.
const brokenLines = [
    { file: 'models/customer.yaml', line: '    length: 12', to: '    lenght: 12', says: /Property lenght is not allowed/ },
    { file: 'models/customer.yaml', line: '    primary_key: true', to: '    primary_key: 1', says: /Incorrect type\. Expected "boolean"/ },
    { file: 'models/country.yaml', line: '    length: 2', to: '    length: two', says: /Incorrect type\. Expected "integer"/ },
    { file: 'models/order.yaml', line: '    type: integer', to: '    type: number', says: /Value is not accepted\. Valid values: "identifier", "text"/ },
    { file: 'models/customer.yaml', line: '    type: many-to-one', to: '    type: many-to-few', says: /Value is not accepted/ },
    { file: 'models/order.yaml', line: '    source_attribute: customer_id', to: '    source_attribute: customer_id\n    cardinality: 1', shift: 1, says: /Property cardinality is not allowed/ },
    { file: 'morvane.yml', line: '  - postgres', to: '  - postgresql', says: /Value is not accepted\. Valid values: "oracle", "snowflake", "postgres", "sqlserver"/ },
    { file: 'morvane.yml', line: 'models_dir: models', to: 'model_dir: models', says: /Property model_dir is not allowed/ },
    { file: 'standards/abbreviations.yml', line: '  amount: amt', to: '  amount: [amt]', says: /Incorrect type\. Expected "string"/ },
    { file: 'standards/naming.yml', line: '    suffix: _fk', to: '    sufix: _fk', says: /Property sufix is not allowed/ },
    { file: 'standards/glossary.yml', line: 'terms:', to: 'term:', says: /Property term is not allowed/ },
];

for (const c of brokenLines) {
    test(`${c.file}: ${c.to.trim()} gets a diagnostic at its line`, async () => {
        const { text, at } = edited(c.file, c.line, c.to);
        const line = at + (c.shift ?? 0);
        const diagnostics = await openBeside(c.file, text).diagnostics;
        assert.ok(diagnostics.length > 0, 'no diagnostic');
        for (const d of diagnostics) assert.equal(d.range.start.line, line, show(diagnostics));
        assert.ok(diagnostics.some((d) => c.says.test(d.message)), show(diagnostics));
    });
}

function items(completion) {
    return Array.isArray(completion) ? completion : completion.items;
}

// The keys offered; beside them, the server offers a whole new attribute under the name of its
// definition.
const propertyKind = 10;
function keys(completion) {
    return items(completion).filter((item) => item.kind === propertyKind).map((item) => item.label).sort();
}

function labels(completion) {
    return items(completion).map((item) => item.label).sort();
}

const attributeKeys = () => Object.keys(schemaOfProject('model.schema.json').$defs.attribute.properties);

test('completion in a new attribute offers the attribute keys', async () => {
    const { text, at } = edited('models/customer.yaml', 'relationships:', '  - \nrelationships:');
    const { uri, diagnostics } = openBeside('models/customer.yaml', text);
    await diagnostics;
    const completion = await client.request('textDocument/completion', {
        textDocument: { uri },
        position: { line: at, character: 4 },
    });
    assert.deepEqual(keys(completion), [...attributeKeys()].sort());
});

test('completion after the keys given offers the others', async () => {
    const { text, at } = edited('models/customer.yaml', '    type: date', '    type: date\n    ');
    const { uri, diagnostics } = openBeside('models/customer.yaml', text);
    await diagnostics;
    const completion = await client.request('textDocument/completion', {
        textDocument: { uri },
        position: { line: at + 1, character: 4 },
    });
    assert.deepEqual(keys(completion), attributeKeys().filter((k) => k !== 'name' && k !== 'type').sort());
});

test('completion of a type offers the logical types', async () => {
    const { text, at } = edited('models/customer.yaml', '    type: date', '    type: ');
    const { uri, diagnostics } = openBeside('models/customer.yaml', text);
    await diagnostics;
    const completion = await client.request('textDocument/completion', {
        textDocument: { uri },
        position: { line: at, character: 10 },
    });
    const types = schemaOfProject('model.schema.json').$defs.attribute.properties.type.enum;
    assert.deepEqual(labels(completion), [...types].sort());
});
