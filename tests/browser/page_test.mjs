// Opens pages written by `morvane docs` in headless Chromium, with Mermaid served from this
// machine, and checks what a reader sees: the diagram drawn, one content page at a time, and each
// sidebar item showing its page.
//
// Environment: MORVANE_BINARY (the built program), MORVANE_LOGO_URL and MORVANE_MERMAID_HOST (the
// addresses built into it, which the test points at its own server).

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const mermaidDist = path.join(here, 'node_modules', 'mermaid', 'dist');
const mermaidPath = '/npm/mermaid@10/dist/mermaid.esm.min.mjs';

function required(name) {
    const value = process.env[name];
    if (!value) throw new Error(`${name} is not set`);
    return value;
}

function findOnPath(names) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of names) {
            const candidate = path.join(dir, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    }
    throw new Error(`none of ${names.join(', ')} is on PATH`);
}

function escapeHtml(text) {
    return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#x27;' })[c]);
}

function unescapeHtml(text) {
    return text.replace(/&(amp|lt|gt|quot|#x27);/g, (_, e) => ({ amp: '&', lt: '<', gt: '>', quot: '"', '#x27': "'" })[e]);
}

// A double-quoted YAML scalar: JSON's escapes are YAML's too.
const q = (text) => JSON.stringify(text);

// ---- fixture projects ---------------------------------------------------------------------------

// Names that Mermaid cannot read bare, and names special to HTML or to the page's script.
const trickyNames = [
    'Customer', 'Sales Order', 'Straße', 'Überweisung', '1st Choice', 'a/b', 'v1.2', "O'Brien",
    'R&D', 'one', 'Many', 'TO', 'u', 'U-Boat', 'one-to-one', 'erDiagram', 'accDescr', 'accTitle',
    'A<B>', 'Say "Hi"', 'Back\\slash', '100% Pure', 'Block\n', 'only-one', 'zero-or-more', '名前',
];
const relationTypes = ['one-to-many', 'Many-To-One', 'one-to-one', 'many-to-many', 'one-to-few',
    'to', 'belongs to', '', 'ONE-TO-MANY', 'u'];
const markup = '<script>window.injected = 1</script><b>bold</b> & <i>more</i>';

function writeProject(root, { dialects, models, abbreviations = {}, glossary = {} }) {
    fs.mkdirSync(path.join(root, 'models'), { recursive: true });
    fs.mkdirSync(path.join(root, 'standards'), { recursive: true });
    fs.writeFileSync(path.join(root, 'morvane.yml'), `dialects: [${dialects.join(', ')}]\n`);
    const map = (key, entries) => `${key}:\n` +
        Object.entries(entries).map(([k, v]) => `  ${q(k)}: ${q(v)}\n`).join('');
    fs.writeFileSync(path.join(root, 'standards', 'abbreviations.yml'), map('abbreviations', abbreviations));
    fs.writeFileSync(path.join(root, 'standards', 'glossary.yml'), map('terms', glossary));
    models.forEach((model, i) => {
        let text = `entity: ${q(model.entity)}\n`;
        if (model.description) text += `description: ${q(model.description)}\n`;
        text += 'attributes:\n';
        for (const a of model.attributes) {
            text += `  - name: ${q(a.name)}\n    type: ${q(a.type)}\n`;
            if (a.pk) text += '    primary_key: true\n    required: true\n';
        }
        text += 'relationships:\n';
        for (const r of model.relationships) text += `  - entity: ${q(r.entity)}\n    type: ${q(r.type)}\n`;
        fs.writeFileSync(path.join(root, 'models', `m${String(i).padStart(4, '0')}.yaml`), text);
    });
}

function trickyProject() {
    const models = trickyNames.map((entity, i) => ({
        entity,
        description: i === 0 ? markup : '',
        attributes: [{ name: 'id', type: 'integer', pk: true }],
        relationships: i === 0 ? [] : [{ entity: trickyNames[i - 1], type: relationTypes[i % relationTypes.length] }],
    }));
    models[0].attributes.push(
        { name: 'pk', type: 'string' },
        { name: 'Full Name', type: 'varchar (100)' },
        { name: 'Straße', type: '名前' },
        { name: 'amount', type: 'decimal(10,2)' },
        { name: 'fk', type: 'uk' },
        { name: '1st', type: '2nd-type' },
        { name: 'Überweisung', type: 'text' },
    );
    models[1].attributes.push({ name: 'note', type: 'one or more' });
    return {
        dialects: ['postgres', 'oracle'],
        models,
        // Table and column names that a database takes unquoted, whatever the logical names hold.
        abbreviations: { Number: 'NUM', ...Object.fromEntries(trickyNames.map((n, i) => [n, `t${i}`])), '1st': 'first' },
        glossary: { Customer: `A "buyer" & ${markup}` },
    };
}

// Long enough that the diagram text passes Mermaid's default limit of 50,000 characters.
function largeProject() {
    const count = 130;
    const name = (i) => `Entity_${String(i).padStart(3, '0')}`;
    const models = [];
    for (let i = 0; i < count; ++i) {
        const attributes = [{ name: 'identifier', type: 'integer', pk: true }];
        for (let k = 0; k < 11; ++k) attributes.push({ name: `attribute_number_${k}_of_this_entity`, type: 'varchar' });
        models.push({ entity: name(i), attributes, relationships: i === 0 ? [] : [{ entity: name(i - 1), type: 'one-to-many' }] });
    }
    return { dialects: [], models };
}

// ---- the server ---------------------------------------------------------------------------------

// A 1x1 PNG.
const logo = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

function startServer() {
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://127.0.0.1');
        // The page is opened from a file, so the module is fetched across origins as from a CDN.
        const headers = { 'access-control-allow-origin': '*' };
        if (url.pathname === '/logo.png') {
            res.writeHead(200, { ...headers, 'content-type': 'image/png' });
            res.end(logo);
            return;
        }
        const prefix = '/mermaid/';
        const file = path.join(mermaidDist, decodeURIComponent(url.pathname.slice(prefix.length)));
        if (!url.pathname.startsWith(prefix) || !file.startsWith(mermaidDist + path.sep) || !fs.existsSync(file)) {
            res.writeHead(404, headers);
            res.end();
            return;
        }
        res.writeHead(200, { ...headers, 'content-type': 'text/javascript' });
        fs.createReadStream(file).pipe(res);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the run ------------------------------------------------------------------------------------

const morvane = required('MORVANE_BINARY');
const logoUrl = required('MORVANE_LOGO_URL');
const mermaidHost = required('MORVANE_MERMAID_HOST');

let workDir;
let server;
let origin;
let context;
const outsideRequests = [];

// Runs build and docs on a fixture and returns a copy of the page that loads Mermaid and the logo
// from the test's server.
function generate(name, project) {
    const root = path.join(workDir, name);
    writeProject(root, project);
    execFileSync(morvane, ['build', root], { stdio: 'pipe' });
    const out = execFileSync(morvane, ['docs', root], { encoding: 'utf8' });
    const report = path.join(root, 'target', 'documentation', 'index.html');
    assert.equal(out, `Documentation generated at ${report}\n`);
    const html = fs.readFileSync(report, 'utf8');
    const replaceOnce = (text, from, to) => {
        const parts = text.split(from);
        assert.equal(parts.length, 2, `the page refers to ${from} once`);
        return parts.join(to);
    };
    let copy = replaceOnce(html, `'${mermaidHost}${mermaidPath}'`, `'${origin}/mermaid/mermaid.esm.min.mjs'`);
    copy = replaceOnce(copy, `src="${escapeHtml(logoUrl)}"`, `src="${origin}/logo.png"`);
    const file = path.join(workDir, `${name}.html`);
    fs.writeFileSync(file, copy);
    return { html, url: `file://${file}` };
}

// Opens a page and fails on any error it reports or any request it makes outside the server.
async function open(url) {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('console', (m) => {
        if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
    });
    page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
    page.on('response', (r) => {
        if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`);
    });
    await page.goto(url);
    await page.waitForSelector('#erd .mermaid svg', { timeout: 120000 });
    return { page, problems };
}

const visiblePages = (page) => page.$$eval('.content-page', (pages) =>
    pages.filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.id));

const diagramCounts = (page) => page.$eval('#erd .mermaid svg', (svg) => ({
    boxes: svg.querySelectorAll('rect.er.entityBox').length,
    edges: svg.querySelectorAll('path.er.relationshipLine').length,
    names: [...svg.querySelectorAll('text.er.entityLabel[id^="text-entity-"]')].map((t) => t.textContent),
    text: svg.textContent,
}));

before(async () => {
    workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-browser-'));
    server = await startServer();
    origin = `http://127.0.0.1:${server.address().port}`;
    context = await chromium.launchPersistentContext(path.join(workDir, 'profile'), {
        executablePath: findOnPath(['chromium', 'chromium-browser']),
        headless: true,
        args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    await context.route('**/*', (route) => {
        const url = route.request().url();
        // The page itself, from a file, and everything it loads, from the test's server.
        if (url.startsWith(`${origin}/`) || url.startsWith(`file://${workDir}/`)) return route.continue();
        outsideRequests.push(url);
        return route.abort();
    });
});

after(async () => {
    await context?.close();
    server?.close();
    if (workDir) fs.rmSync(workDir, { recursive: true, force: true });
    assert.deepEqual(outsideRequests, [], 'no request leaves 127.0.0.1');
});

describe('a page with names special to Mermaid, HTML and script', () => {
    const project = trickyProject();
    let page;
    let problems;

    before(async () => {
        const { url } = generate('tricky', project);
        ({ page, problems } = await open(url));
    });

    test('opens on the diagram, alone', async () => {
        assert.deepEqual(await visiblePages(page), ['erd']);
    });

    test('draws one box per model and one line per relationship', async () => {
        const counts = await diagramCounts(page);
        assert.equal(counts.boxes, project.models.length);
        const relationships = project.models.reduce((n, m) => n + m.relationships.length, 0);
        assert.equal(counts.edges, relationships);
        assert.doesNotMatch(counts.text, /Syntax error/i);
        // Names that need no character replaced show as written.
        for (const { entity } of project.models) {
            if (!/["%\\\n]/.test(entity)) assert.ok(counts.names.includes(entity), entity);
        }
    });

    test('every sidebar item shows exactly its page', async () => {
        const items = await page.$$('.sidebar > div');
        let folder = '';
        let checked = 0;
        for (const item of items) {
            const [cls, label] = await item.evaluate((e) => [e.className, e.textContent]);
            if (cls === 'folder-sub' || (cls === 'folder' && label !== 'Entity Relationship Diagram')) {
                folder = label;
                continue;
            }
            await item.click();
            const shown = await visiblePages(page);
            assert.equal(shown.length, 1, `one page after a click on ${label}`);
            const heading = await page.$eval(`.content-page.active > h2`, (h) => h.textContent);
            let want = label;
            if (folder !== 'Lexicon' && folder !== 'Logical Entities' && label !== 'Entity Relationship Diagram') {
                want = `${label} (${folder})`;
            }
            assert.equal(heading, want, `the page of ${JSON.stringify(label)} under ${folder}`);
            ++checked;
        }
        // Every model has a logical page and a page in each dialect; two lexicon pages; the diagram.
        assert.equal(checked, project.models.length * 3 + 3);
        await page.click('.sidebar > div.folder >> text=Entity Relationship Diagram');
        assert.deepEqual(await visiblePages(page), ['erd']);
    });

    test('shows markup in descriptions as text', async () => {
        await page.click(`.sidebar > div[onclick="showContent('logical-customer')"]`);
        const description = await page.$eval('#logical-customer > p', (p) => [p.textContent, p.children.length]);
        assert.deepEqual(description, [markup, 0]);
        assert.equal(await page.evaluate(() => window.injected), undefined);
    });

    test('reports no error and loads nothing from outside', () => {
        assert.deepEqual(problems, []);
        assert.deepEqual(outsideRequests, []);
    });
});

describe('a diagram longer than Mermaid\'s default text limit', () => {
    const project = largeProject();
    let page;
    let problems;
    let html;

    before(async () => {
        let url;
        ({ html, url } = generate('large', project));
        ({ page, problems } = await open(url));
    });

    test('is longer than 50,000 characters and raises the limit', () => {
        const diagram = unescapeHtml(html.split('<div class="mermaid">\n')[1].split('\n</div>')[0]);
        assert.ok(diagram.length > 50000, `diagram of ${diagram.length} characters`);
        assert.match(html, new RegExp(`mermaid\\.initialize\\(\\{ startOnLoad: true, maxTextSize: ${diagram.length + 1} \\}\\);`));
    });

    test('is drawn whole', async () => {
        const counts = await diagramCounts(page);
        assert.equal(counts.boxes, project.models.length);
        assert.equal(counts.edges, project.models.length - 1);
        assert.doesNotMatch(counts.text, /Maximum text size/i);
        assert.deepEqual(await visiblePages(page), ['erd']);
        assert.deepEqual(problems, []);
    });
});
