// Opens pages written by `morvane docs` in headless Chromium, with Mermaid served from this
// machine, and checks what a reader sees: the diagrams drawn, one content page at a time, each
// sidebar item showing its page, the filter, a large model that leaves the page responsive, and
// the notice when the diagram library is blocked or is not the file the page was built for.
//
// Environment: MORVANE_BINARY (the built program), MORVANE_LOGO_URL and MORVANE_MERMAID_HOST (the
// addresses built into it, which the test points at its own server), MORVANE_BENCHGEN (the
// benchmarks' project generator, for the large model). With MORVANE_SCREENSHOT_DIR set, it also
// writes the README's screenshots there.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const mermaidPackage = path.join(here, 'node_modules', 'mermaid');
const mermaidVersion = JSON.parse(fs.readFileSync(path.join(mermaidPackage, 'package.json'), 'utf8')).version;
const mermaidFile = fs.readFileSync(path.join(mermaidPackage, 'dist', 'mermaid.min.js'));
const mermaidPath = `/npm/mermaid@${mermaidVersion}/dist/mermaid.min.js`;
// The same file with one byte changed, still a script that would run and define the library.
const tamperedFile = Buffer.from(mermaidFile);
tamperedFile[mermaidFile.indexOf(`"${mermaidVersion}"`) + mermaidVersion.length] ^= 1;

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

// Names that Mermaid cannot read bare, names special to HTML or to the page's script, and two long
// names that look alike once the sidebar cuts them.
const longName = 'A name far too long for the sidebar to show whole, number ';
const trickyNames = [
    'Customer', 'Sales Order', 'Straße', 'Überweisung', '1st Choice', 'a/b', 'v1.2', "O'Brien",
    'R&D', 'one', 'Many', 'TO', 'u', 'U-Boat', 'one-to-one', 'erDiagram', 'accDescr', 'accTitle',
    'A<B>', 'Say "Hi"', 'Back\\slash', '100% Pure', 'Block\n', 'only-one', 'zero-or-more', '名前',
    `${longName}1`, `${longName}2`,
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

// Long enough that the diagram text passes Mermaid's default limit of 50,000 characters, with
// few enough entities that the page still draws it on load.
function longTextProject() {
    const count = 20;
    const name = (i) => `Entity_${String(i).padStart(2, '0')}`;
    const models = [];
    for (let i = 0; i < count; ++i) {
        const attributes = [{ name: 'identifier', type: 'integer', pk: true }];
        for (let k = 0; k < 12; ++k) attributes.push({ name: `attribute_${k}_${'of_a_long_name_'.repeat(14)}`, type: 'varchar' });
        models.push({ entity: name(i), attributes, relationships: i === 0 ? [] : [{ entity: name(i - 1), type: 'one-to-many' }] });
    }
    return { dialects: [], models };
}

// ---- the server ---------------------------------------------------------------------------------

// A transparent 1x1 PNG, which leaves the screenshots without a logo rather than with a block.
const logo = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4//8/AwAI/AL+p5qgoAAAAABJRU5ErkJggg==', 'base64');

// Serves the logo, the diagram library at its path on the public host, and under /tampered the
// library with one byte changed.
function startServer() {
    const server = http.createServer((req, res) => {
        // The page is opened from a file, so the library is fetched across origins as from a CDN.
        const headers = { 'access-control-allow-origin': '*' };
        const files = {
            '/logo.png': [logo, 'image/png'],
            [mermaidPath]: [mermaidFile, 'text/javascript'],
            [`/tampered${mermaidPath}`]: [tamperedFile, 'text/javascript'],
        };
        const file = files[new URL(req.url, 'http://127.0.0.1').pathname];
        if (!file) {
            res.writeHead(404, headers);
            res.end();
            return;
        }
        res.writeHead(200, { ...headers, 'content-type': file[1] });
        res.end(file[0]);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the run ------------------------------------------------------------------------------------

const morvane = required('MORVANE_BINARY');
const logoUrl = required('MORVANE_LOGO_URL');
const mermaidHost = required('MORVANE_MERMAID_HOST');

const benchgen = process.env.MORVANE_BENCHGEN;
const screenshotDir = process.env.MORVANE_SCREENSHOT_DIR;

// How long any wait for the page may take: it only catches a hang, at ten times and more the
// slowest that bench/run.sh measured of loading a page and drawing its diagram, on two busy cores.
const hangBound = 120000;

let workDir;
let server;
let origin;
let context;
const outsideRequests = [];

function replaceOnce(text, from, to) {
    const parts = text.split(from);
    assert.equal(parts.length, 2, `the page holds ${from} once`);
    return parts.join(to);
}

// Runs docs (and build, unless the project has its scripts) on a project folder and returns the
// page and a copy of it that loads the library and the logo from the test's server; `library`
// is the path on that server in front of the library's own path.
function generate(root, { library = '', build = true } = {}) {
    if (build) execFileSync(morvane, ['build', root], { stdio: 'pipe' });
    const out = execFileSync(morvane, ['docs', root], { encoding: 'utf8' });
    const report = path.join(root, 'target', 'documentation', 'index.html');
    assert.equal(out, `Documentation generated at ${report}\n`);
    const html = fs.readFileSync(report, 'utf8');
    let copy = replaceOnce(html, `'${mermaidHost}${mermaidPath}'`, `'${origin}${library}${mermaidPath}'`);
    copy = replaceOnce(copy, `src="${escapeHtml(logoUrl)}"`, `src="${origin}/logo.png"`);
    const file = `${root}${library.replace('/', '-')}.html`;
    fs.writeFileSync(file, copy);
    return { html, url: `file://${file}` };
}

function fixture(name, project) {
    const root = path.join(workDir, name);
    writeProject(root, project);
    return root;
}

// Opens a page and collects every error it reports and every request it makes outside the server.
async function open(url, { waitForDiagram = true, blockLibrary = false } = {}) {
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
    if (blockLibrary) await page.route(`**${mermaidPath}`, (route) => route.abort());
    await page.goto(url);
    if (waitForDiagram) await page.waitForSelector('#erd .mermaid svg');
    return { page, problems };
}

const visiblePages = (page) => page.$$eval('.content-page', (pages) =>
    pages.filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.id));

const diagramCounts = (page, selector = '#erd .mermaid svg') => page.$eval(selector, (svg) => ({
    boxes: svg.querySelectorAll('rect.er.entityBox').length,
    edges: svg.querySelectorAll('path.er.relationshipLine').length,
    // Each entity's group holds its name first, then the texts of its attributes.
    names: [...svg.querySelectorAll('g[id^="entity-"] > text.er.entityLabel:first-of-type')].map((t) => t.textContent),
    text: svg.textContent,
}));

// The names that an entity's relationship tables connect it with, as the logical pages list them:
// its own relationships and those of every entity that names it.
const neighboursOnPage = (page, id) => page.evaluate((id) => {
    const name = (p) => p.querySelector('h2').textContent;
    const related = (p) => [...p.querySelectorAll('table:nth-of-type(2) tr')].slice(1).map((r) => r.cells[0].textContent);
    const pages = [...document.querySelectorAll('.content-page[id^="logical-"]')];
    const own = document.getElementById(id);
    const names = new Set([name(own), ...related(own)]);
    for (const p of pages) if (related(p).includes(name(own))) names.add(name(p));
    return [...names].sort();
}, id);

const entityItems = (page) => page.$$eval('.sidebar .nav-item', (items) => items
    .filter((i) => !['Abbreviations', 'Glossary'].includes(i.textContent))
    .map((i) => ({ name: i.textContent, shown: getComputedStyle(i).display !== 'none' })));

const notice = () => `The diagram needs the Mermaid library from ${mermaidHost} and could not load it.`;

before(async () => {
    workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-browser-'));
    server = await startServer();
    origin = `http://127.0.0.1:${server.address().port}`;
    context = await chromium.launchPersistentContext(path.join(workDir, 'profile'), {
        executablePath: findOnPath(['chromium', 'chromium-browser']),
        headless: true,
        viewport: { width: 1200, height: 760 },
        args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    context.setDefaultTimeout(hangBound);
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
    let html;

    before(async () => {
        let url;
        ({ html, url } = generate(fixture('tricky', project)));
        ({ page, problems } = await open(url));
    });

    test('runs the exact Mermaid release of the tests, checked by its integrity hash', () => {
        const hash = `sha384-${crypto.createHash('sha384').update(mermaidFile).digest('base64')}`;
        const call = `, '${mermaidHost}${mermaidPath}', '${hash}');`;
        assert.ok(html.includes(call), `the page loads the library with ${call}`);
        assert.doesNotMatch(html, /<script[^>]* src=/, 'the page has no other script');
    });

    test('opens on the diagram, alone, drawn on load', async () => {
        assert.deepEqual(await visiblePages(page), ['erd']);
        assert.equal(await page.$$eval('.diagram-notice, .diagram-size', (e) => e.length), 0);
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

    test('each entity page draws the entity and its neighbours', async () => {
        const items = await page.$$('.sidebar > div.nav-item:not(.nav-indent)');
        let checked = 0;
        for (const item of items) {
            const label = await item.evaluate((e) => e.textContent);
            if (label === 'Abbreviations' || label === 'Glossary') continue;
            await item.click();
            const active = await page.$('.content-page.active');
            await active.waitForSelector('.entity-diagram svg');
            const id = await active.evaluate((p) => p.id);
            const counts = await diagramCounts(page, '.content-page.active .entity-diagram svg');
            const want = await neighboursOnPage(page, id);
            assert.equal(counts.boxes, want.length, `boxes in the diagram of ${label}`);
            assert.equal(counts.edges, await active.evaluate((p, name) => {
                let lines = 0;
                for (const other of document.querySelectorAll('.content-page[id^="logical-"]')) {
                    const related = [...other.querySelectorAll('table:nth-of-type(2) tr')].slice(1).map((r) => r.cells[0].textContent);
                    const own = other.querySelector('h2').textContent === name;
                    lines += related.filter((r) => own || r === name).length;
                }
                return lines;
            }, label), `lines in the diagram of ${label}`);
            // Names that need no character replaced show as written.
            for (const n of want) if (!/["%\\\n]/.test(n)) assert.ok(counts.names.includes(n), `${n} in the diagram of ${label}`);
            ++checked;
        }
        assert.equal(checked, project.models.length);
    });

    test('the filter narrows the entity items, ignoring case, and keeps the lexicon', async () => {
        await page.fill('.filter', 'sTRa');
        const items = await entityItems(page);
        const shown = items.filter((i) => i.shown).map((i) => i.name);
        assert.deepEqual(shown, items.map((i) => i.name).filter((n) => n.toLowerCase().includes('stra')));
        assert.ok(shown.length >= 3, 'Straße in the logical entities and both dialects');
        assert.equal(await page.$$eval('.sidebar .nav-item', (items) => items.filter((i) => ['Abbreviations', 'Glossary'].includes(i.textContent) && getComputedStyle(i).display !== 'none').length), 2);
        await page.fill('.filter', '');
        assert.ok((await entityItems(page)).every((i) => i.shown));
    });

    test('shows the whole name of a cut item on hover', async () => {
        for (const n of [1, 2]) {
            const item = page.locator(`.sidebar > div.nav-item:not(.nav-indent)`, { hasText: `${longName}${n}` });
            await item.hover();
            assert.equal(await item.getAttribute('title'), `${longName}${n}`);
        }
        const short = page.locator(`.sidebar > div.nav-item:not(.nav-indent)`, { hasText: 'Customer' });
        await short.hover();
        assert.equal(await short.getAttribute('title'), null);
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
    const project = longTextProject();
    let page;
    let problems;
    let html;

    before(async () => {
        let url;
        ({ html, url } = generate(fixture('long', project)));
        ({ page, problems } = await open(url));
    });

    test('is longer than 50,000 characters and raises the limit', () => {
        const diagram = unescapeHtml(html.split('<div class="mermaid">\n')[1].split('\n</div>')[0]);
        assert.ok(diagram.length > 50000, `diagram of ${diagram.length} characters`);
        assert.match(html, new RegExp(`startDiagrams\\(\\{ startOnLoad: false, maxTextSize: ${diagram.length + 1} \\}, `));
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

// The foreign keys of each table as its script writes them, from the DDL blocks of the page.
const scriptKeys = (page, dialect) => page.$$eval(`.content-page[id^="${dialect}-"]`, (pages) => Object.fromEntries(pages.map((p) => [
    p.querySelector('h2').textContent.replace(/ \([^)]*\)$/, ''),
    [...p.querySelector('pre').textContent.matchAll(/FOREIGN KEY \(([^)]+)\) REFERENCES ([^(]+)\(([^)]+)\)/g)]
        .map(([, column, table, reference]) => `${column} → ${table}.${reference}`),
])));

const relationshipColumns = (page) => page.$$eval('.content-page[id^="logical-"]', (pages) => Object.fromEntries(pages.map((p) => [
    p.querySelector('h2').textContent,
    [...[...p.querySelectorAll('h3')].find((h) => h.textContent === 'Relationships').nextElementSibling.querySelectorAll('tr')]
        .slice(1).map((r) => r.cells[2].textContent),
])));

describe('a generated model of 1,000 entities', { skip: !benchgen && 'MORVANE_BENCHGEN is not set' }, () => {
    let page;
    let problems;
    let html;
    let url;

    before(async () => {
        const root = path.join(workDir, 'generated');
        // One dialect: the physical pages of all four make a page whose parsing alone outweighs
        // whatever the diagrams do (bench/run.sh times the page).
        execFileSync(benchgen, ['--out', root, '--entities', '1000', '--dialects', 'postgres'], { stdio: 'pipe' });
        ({ html, url } = generate(root));
        ({ page, problems } = await open(url, { waitForDiagram: false }));
    });

    // Drawing the whole diagram on load would hold the page's only thread; the page answers
    // scripts instead, whether the library is still loading or has loaded.
    test('answers scripts after the load event without drawing the whole diagram', async () => {
        for (let i = 0; i < 5; ++i) {
            assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#erd .mermaid').length, document.querySelectorAll('#erd svg').length]), [1, 0]);
            await new Promise((resolve) => setTimeout(resolve, 200));
        }
    });

    test('offers to draw the whole diagram, saying how large it is', async () => {
        const relationships = html.match(/<h3>Relationships<\/h3>[\s\S]*?<\/table>/g)
            .reduce((n, table) => n + (table.match(/<tr><td>/g) || []).length, 0);
        await page.waitForFunction(() => window.diagrams.library);
        assert.deepEqual(await page.$eval('#erd .diagram-size', (e) => [e.querySelector('p').textContent, e.querySelector('button').textContent]), [
            `The model has 1000 entities and ${relationships} relationships. Drawing the whole diagram may take long, and the page does not respond until it is done.`,
            'Draw the whole diagram',
        ]);
        assert.equal(await page.$$eval('#erd svg, .diagram-notice', (e) => e.length), 0);
        assert.deepEqual(await visiblePages(page), ['erd']);
    });

    test('draws an entity page\'s diagram on a click, with the entity and its neighbours', async () => {
        const items = await page.$$('.sidebar > div.nav-item:not(.nav-indent)');
        for (const item of items.slice(10, 13)) {
            const label = await item.evaluate((e) => e.textContent);
            await item.click();
            await page.waitForSelector('.content-page.active .entity-diagram svg');
            const id = await page.$eval('.content-page.active', (p) => p.id);
            const counts = await diagramCounts(page, '.content-page.active .entity-diagram svg');
            assert.deepEqual(counts.names.sort(), await neighboursOnPage(page, id), `the diagram of ${label}`);
        }
    });

    test('shows each relationship\'s columns as the scripts write them', async () => {
        const keys = await scriptKeys(page, 'postgres');
        const columns = await relationshipColumns(page);
        assert.equal(Object.keys(columns).length, 1000);
        for (const [entity, cells] of Object.entries(columns)) assert.deepEqual(cells, keys[entity], entity);
    });

    test('reports no error', () => {
        assert.deepEqual(problems, []);
    });

    test('says where the whole diagram would be that the library did not load', async () => {
        const { page: blocked } = await open(url, { waitForDiagram: false, blockLibrary: true });
        await blocked.waitForSelector('#erd .diagram-notice');
        assert.equal(await blocked.$eval('#erd .diagram-notice', (p) => p.textContent), notice());
        assert.equal(await blocked.$$eval('#erd .diagram-size', (e) => e.length), 0);
        await blocked.close();
    });
});

describe('a model just larger than the page draws at once', () => {
    const count = 36;
    const project = {
        dialects: [],
        models: [...Array(count).keys()].map((i) => ({
            entity: `E${i}`,
            attributes: [{ name: 'id', type: 'integer', pk: true }],
            relationships: i === 0 ? [] : [{ entity: `E${i - 1}`, type: 'many-to-one' }],
        })),
    };

    test('draws the whole diagram when the reader asks for it', async () => {
        const { url } = generate(fixture('above', project));
        const { page, problems } = await open(url, { waitForDiagram: false });
        await page.waitForFunction(() => window.diagrams.library);
        assert.equal(await page.$$eval('#erd svg', (e) => e.length), 0);
        await page.click('#erd .diagram-size button');
        await page.waitForSelector('#erd .mermaid svg');
        const counts = await diagramCounts(page);
        assert.equal(counts.boxes, count);
        assert.equal(counts.edges, count - 1);
        assert.equal(await page.$$eval('#erd .diagram-size', (e) => e.length), 0);
        assert.deepEqual(problems, []);
        await page.close();
    });
});

describe('a page whose diagram library does not load', () => {
    let root;

    before(() => {
        root = fixture('unloaded', trickyProject());
    });

    for (const [what, options] of [['blocked', { blockLibrary: true }], ['changed by one byte', { library: '/tampered' }]]) {
        test(`shows the notice when the library is ${what}, and the rest works`, async () => {
            const { url } = generate(root, { library: options.library ?? '' });
            const { page, problems } = await open(url, { waitForDiagram: false, blockLibrary: options.blockLibrary });
            await page.waitForSelector('#erd .diagram-notice');
            assert.equal(await page.$eval('#erd .diagram-notice', (p) => p.textContent), notice());
            assert.equal(await page.$$eval('svg', (e) => e.length), 0);
            // No script of the file ran.
            assert.equal(await page.evaluate(() => typeof window.mermaid), 'undefined');
            if (options.library) assert.ok(problems.some((p) => /integrity/.test(p)), problems.join('\n'));
            await page.click(`.sidebar > div[onclick="showContent('logical-sales order')"]`);
            assert.deepEqual(await visiblePages(page), ['logical-sales order']);
            await page.waitForSelector('#logical-sales\\ order .diagram-notice');
            assert.equal(await page.$eval('#logical-sales\\ order .diagram-notice', (p) => p.textContent), notice());
            await page.close();
        });
    }
});

// The README's screenshots, of the project that init makes.
describe('the project template\'s page', () => {
    let page;

    before(async () => {
        const root = path.join(workDir, 'template');
        fs.mkdirSync(root);
        execFileSync(morvane, ['init', root], { stdio: 'pipe' });
        const { url } = generate(root);
        ({ page } = await open(url));
    });

    test('draws the diagram page', async () => {
        assert.equal((await diagramCounts(page)).boxes, 3);
        await page.setViewportSize({ width: 1100, height: 1000 });
        if (screenshotDir) await page.screenshot({ path: path.join(screenshotDir, 'diagram-page.png') });
    });

    test('draws an entity page with its neighbours and its relationships\' columns', async () => {
        await page.click(`.sidebar > div[onclick="showContent('logical-order')"]`);
        await page.waitForSelector('#logical-order .entity-diagram svg');
        assert.deepEqual((await diagramCounts(page, '#logical-order .entity-diagram svg')).names.sort(), ['Country', 'Customer', 'Order']);
        const columns = await relationshipColumns(page);
        assert.equal(columns.Order.length, 2);
        assert.deepEqual(columns, await scriptKeys(page, 'postgres'));
        await page.setViewportSize({ width: 1100, height: 1460 });
        if (screenshotDir) await page.screenshot({ path: path.join(screenshotDir, 'entity-page.png') });
    });
});

// tests/postgres/keys: Mermaid draws columns marked with several keys (PK, FK) and unique ones
// (UK), and relationships labelled by their role, without an error.
describe('a model with every kind of key', () => {
    test('draws its diagram and an entity page with keys of several columns', async () => {
        const root = path.join(workDir, 'keys');
        fs.cpSync(path.join(here, '..', 'postgres', 'keys'), root, { recursive: true });
        const { url, html } = generate(root);
        assert.match(html, /integer line_no PK\n/);
        assert.match(html, /identifier order_id PK, FK\n/);
        assert.match(html, /text name UK\n/);
        const { page, problems } = await open(url);
        assert.equal((await diagramCounts(page)).boxes, 6);
        await page.click(`.sidebar > div[onclick="showContent('logical-order line')"]`);
        await page.waitForSelector('#logical-order\\ line .entity-diagram svg');
        assert.deepEqual(problems, []);
        await page.close();
    });
});
