// Opens pages written by `morvane docs` in headless Chromium, as files, with every request outside
// the page's own folder refused, and checks what a reader sees: the diagrams drawn by the library
// that the page holds, one content page at a time, each sidebar item showing its page, addresses,
// history and the keyboard, the filter, a large model that leaves the page responsive, and the
// notice when the library in the page is not the file the page was built for; and that the page is
// valid HTML (the Nu checker) with nothing serious for an accessibility scan (axe-core).
//
// Environment: MORVANE_BINARY (the built program), MORVANE_BENCHGEN (the benchmarks' project
// generator, for the large model). With MORVANE_SCREENSHOT_DIR set, it also writes the README's
// screenshots there.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const mermaidPackage = path.join(here, 'node_modules', 'mermaid');
const mermaidVersion = JSON.parse(fs.readFileSync(path.join(mermaidPackage, 'package.json'), 'utf8')).version;
const mermaidFile = fs.readFileSync(path.join(mermaidPackage, 'dist', 'mermaid.min.js'), 'utf8');
const shippedFile = fs.readFileSync(path.join(here, '..', '..', 'third_party', 'mermaid', 'mermaid.min.js'), 'utf8');
const mermaidHash = `sha384-${crypto.createHash('sha384').update(mermaidFile).digest('base64')}`;
const libraryStart = '<script type="text/x-mermaid-library" id="diagram-library">';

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
    'E6 #lt;img src=x#gt;', '#35; and #quot;', 'Lifestyle:A#B;', '%%{init}%%',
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
        if (model.areas) text += `subject_area: [${model.areas.map(q).join(', ')}]\n`;
        text += 'attributes:\n';
        for (const a of model.attributes) {
            text += `  - name: ${q(a.name)}\n    type: ${q(a.type)}\n`;
            if (a.pk) text += '    primary_key: true\n    required: true\n';
            else if (a.required) text += '    required: true\n';
        }
        text += 'relationships:\n';
        for (const r of model.relationships) {
            text += `  - entity: ${q(r.entity)}\n    type: ${q(r.type)}\n`;
            if (r.source) text += `    source_attribute: ${q(r.source)}\n`;
        }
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
    // Two subject areas that share entities, named as freely as entities.
    for (let i = 0; i < 10; ++i) models[i].areas = ['Sales & <Co>'];
    for (let i = 6; i < 14; ++i) models[i].areas = [...(models[i].areas || []), 'Straße Nord'];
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

// ---- the run ------------------------------------------------------------------------------------

const morvane = required('MORVANE_BINARY');

const benchgen = process.env.MORVANE_BENCHGEN;
const screenshotDir = process.env.MORVANE_SCREENSHOT_DIR;

// How long any wait for the page may take: it only catches a hang, at ten times and more the
// slowest that bench/run.sh measured of loading a page and drawing its diagram, on two busy cores.
const hangBound = 120000;

let workDir;
let context;
const outsideRequests = [];

// Runs docs (and build, unless the project has its scripts) on a project folder and returns the
// page's text and its address.
function generate(root, { build = true } = {}) {
    if (build) execFileSync(morvane, ['build', root], { stdio: 'pipe' });
    const out = execFileSync(morvane, ['docs', root], { encoding: 'utf8' });
    const report = path.join(root, 'target', 'documentation', 'index.html');
    assert.equal(out, `Documentation generated at ${report}\n`);
    return { html: fs.readFileSync(report, 'utf8'), url: pathToFileURL(report).href };
}

// A copy of a page beside it, with `change` made to its text.
function changedCopy(url, name, change) {
    const file = fileURLToPath(url);
    const copy = path.join(path.dirname(file), name);
    fs.writeFileSync(copy, change(fs.readFileSync(file, 'utf8')));
    return pathToFileURL(copy).href;
}

function fixture(name, project) {
    const root = path.join(workDir, name);
    writeProject(root, project);
    return root;
}

// Opens a page and collects every error it reports and every request it makes outside its own
// folder, which the browser is not let to make.
async function open(url, { waitForDiagram = true } = {}) {
    const page = await context.newPage();
    const problems = [];
    const folder = url.slice(0, url.lastIndexOf('/') + 1);
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('console', (m) => {
        if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
    });
    page.on('request', (r) => {
        if (!r.url().startsWith(folder)) problems.push(`request outside the page's folder: ${r.url()}`);
    });
    page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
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
    .filter((i) => !['#abbreviations', '#glossary'].includes(i.getAttribute('href')) && !i.getAttribute('href').startsWith('#area-'))
    .map((i) => ({ name: i.textContent, shown: getComputedStyle(i).display !== 'none' })));

// The page with one byte of its library changed: still a script that would run and define the
// library, were it let.
const tamper = (html) => {
    const at = mermaidFile.indexOf(`"${mermaidVersion}"`) + 1;
    const changed = mermaidFile.slice(0, at) + (mermaidFile[at] === '1' ? '2' : '1') + mermaidFile.slice(at + 1);
    return html.replace(`${libraryStart}${Buffer.from(mermaidFile).toString('base64')}`,
        `${libraryStart}${Buffer.from(changed).toString('base64')}`);
};

const notice = 'The diagram cannot be drawn: the browser did not run the diagram library of this page, which it runs only exactly as morvane docs wrote it.';

before(async () => {
    workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-browser-'));
    context = await chromium.launchPersistentContext(path.join(workDir, 'profile'), {
        executablePath: findOnPath(['chromium', 'chromium-browser']),
        headless: true,
        viewport: { width: 1200, height: 760 },
        args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    context.setDefaultTimeout(hangBound);
    // No network at all: only the pages themselves, from files.
    await context.route('**/*', (route) => {
        const url = route.request().url();
        if (url.startsWith(`${pathToFileURL(workDir).href}/`)) return route.continue();
        outsideRequests.push(url);
        return route.abort();
    });
});

after(async () => {
    await context?.close();
    if (workDir) fs.rmSync(workDir, { recursive: true, force: true });
    assert.deepEqual(outsideRequests, [], 'no request leaves the folder of the pages');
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

    test('holds the exact Mermaid release of the tests, which its policy lets run alone', () => {
        assert.equal(mermaidVersion, '10.9.8');
        assert.ok(shippedFile === mermaidFile, 'third_party/mermaid holds the npm package\'s file');
        assert.ok(html.includes(`${libraryStart}${Buffer.from(mermaidFile).toString('base64')}</script>`), 'the page holds the file, in base64');
        const policy = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)"\/>/)[1];
        assert.match(policy, new RegExp(`^default-src 'none'; script-src 'sha256-[^']+' '${mermaidHash.replace(/[+/]/g, '\\$&')}'; style-src 'unsafe-inline'$`));
        const own = html.slice(0, html.indexOf(libraryStart));
        assert.doesNotMatch(own, /<script[^>]* src=|<img |\son[a-z]+="/, 'the page loads nothing and has no inline handler');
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
        // Every name that holds no line break shows as written.
        for (const { entity } of project.models) {
            if (!/\n/.test(entity)) assert.ok(counts.names.includes(entity), entity);
        }
    });

    test('every sidebar item shows exactly its page', async () => {
        const items = await page.$$('.sidebar > div, .sidebar > a');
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
            if (!['Lexicon', 'Logical Entities', 'Subject Areas'].includes(folder) && label !== 'Entity Relationship Diagram') {
                want = `${label} (${folder})`;
            }
            assert.equal(heading, want, `the page of ${JSON.stringify(label)} under ${folder}`);
            ++checked;
        }
        // Every model has a logical page and a page in each dialect; two areas; two lexicon pages;
        // the diagram.
        assert.equal(checked, project.models.length * 3 + 5);
        await page.click('.sidebar > a.folder >> text=Entity Relationship Diagram');
        assert.deepEqual(await visiblePages(page), ['erd']);
    });

    test('each entity page draws the entity and its neighbours', async () => {
        const items = await page.$$('.sidebar > a.nav-item[href^="#logical-"]');
        let checked = 0;
        for (const item of items) {
            const label = await item.evaluate((e) => e.textContent);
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
            // Every name that holds no line break shows as written.
            for (const n of want) if (!/\n/.test(n)) assert.ok(counts.names.includes(n), `${n} in the diagram of ${label}`);
            ++checked;
        }
        assert.equal(checked, project.models.length);
    });

    test('each area page draws its entities with their attributes and their neighbours as boxes', async () => {
        const areas = [...new Set(project.models.flatMap((m) => m.areas || []))].sort();
        assert.deepEqual(await page.$$eval('.sidebar > a.nav-item[href^="#area-"]', (as) => as.map((a) => a.textContent)), areas);
        for (const area of areas) {
            const inside = project.models.filter((m) => (m.areas || []).includes(area)).map((m) => m.entity);
            const related = new Set(inside);
            for (const m of project.models) {
                for (const r of m.relationships) {
                    if (inside.includes(m.entity) || inside.includes(r.entity)) {
                        related.add(m.entity);
                        related.add(r.entity);
                    }
                }
            }
            await page.click(`.sidebar > a.nav-item[href^="#area-"] >> text=${JSON.stringify(area)}`);
            await page.waitForSelector('.content-page.active .area-diagram svg');
            assert.deepEqual(await page.$$eval('.content-page.active .area-entities a', (as) => as.map((a) => a.textContent)), inside);
            const counts = await diagramCounts(page, '.content-page.active .area-diagram svg');
            assert.deepEqual([...counts.names].sort(), [...related].sort(), area);
            // Only the area's own entities have attribute rows.
            const withAttributes = await page.$$eval('.content-page.active .area-diagram svg g[id^="entity-"]', (gs) => gs
                .filter((g) => g.querySelectorAll('text.er.entityLabel').length > 1)
                .map((g) => g.querySelector('text.er.entityLabel').textContent));
            assert.deepEqual(withAttributes.sort(), [...inside].filter((n) => !/\n/.test(n)).sort(), area);
            // The area's entities link to it, and it to them.
            await page.click('.content-page.active .area-entities a >> nth=0');
            assert.deepEqual(await page.$$eval('.content-page.active p a[href^="#area-"]', (as) => as.map((a) => a.textContent)),
                project.models.find((m) => m.entity === inside[0]).areas);
        }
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
            const item = page.locator(`.sidebar > a.nav-item:not(.nav-indent)`, { hasText: `${longName}${n}` });
            await item.hover();
            assert.equal(await item.getAttribute('title'), `${longName}${n}`);
        }
        const short = page.locator(`.sidebar > a.nav-item:not(.nav-indent)`, { hasText: 'Customer' });
        await short.hover();
        assert.equal(await short.getAttribute('title'), null);
    });

    test('shows markup in descriptions as text', async () => {
        await page.click('.sidebar > a[href="#logical-customer"]');
        const description = await page.$eval('#logical-customer > p', (p) => [p.textContent, p.children.length]);
        assert.deepEqual(description, [markup, 0]);
        assert.equal(await page.evaluate(() => window.injected), undefined);
    });

    test('reports no error and loads nothing from outside its folder', () => {
        assert.deepEqual(problems, []);
        assert.deepEqual(outsideRequests, []);
    });
});

// Where the page is opened at one of its pages, moved between them and reloaded, by mouse and by
// keyboard. The lexicon and the physical pages are addressed like the entity pages.
describe('the pages of a page, as addresses', () => {
    let url;
    let page;
    const shown = async () => [await page.evaluate(() => decodeURIComponent(location.hash)), await visiblePages(page)];

    before(async () => {
        ({ url } = generate(fixture('addresses', trickyProject())));
        ({ page } = await open(url));
    });

    test('opens at the page that the address names, and at the diagram for any other', async () => {
        for (const [fragment, want] of [['#logical-sales-order', 'logical-sales-order'], ['#logical-stra%C3%9Fe', 'logical-straße'],
            ['#postgres-r%26d', 'postgres-r&d'], ['#glossary', 'glossary'], ['#erd', 'erd'], ['#nowhere', 'erd'], ['', 'erd'], ['#%E0%A4', 'erd']]) {
            const opened = await context.newPage();
            await opened.goto(`${url}${fragment}`);
            assert.deepEqual(await visiblePages(opened), [want], fragment);
            await opened.close();
        }
    });

    test('gives every sidebar entry the address of its page, which back, forward and reload keep', async () => {
        const links = await page.$$eval('.sidebar a', (as) => as.map((a) => a.getAttribute('href')));
        const ids = await page.$$eval('.content-page', (pages) => pages.map((p) => p.id));
        assert.deepEqual(links.map((l) => decodeURIComponent(l.slice(1))).sort(), [...ids].sort(), 'one link per page');
        await page.click('.sidebar a[href="#logical-sales-order"]');
        await page.click('.sidebar a[href="#abbreviations"]');
        await page.click('.sidebar a.nav-indent[href="#oracle-customer"]');
        assert.deepEqual(await shown(), ['#oracle-customer', ['oracle-customer']]);
        await page.goBack();
        assert.deepEqual(await shown(), ['#abbreviations', ['abbreviations']]);
        await page.goBack();
        assert.deepEqual(await shown(), ['#logical-sales-order', ['logical-sales-order']]);
        await page.goForward();
        assert.deepEqual(await shown(), ['#abbreviations', ['abbreviations']]);
        await page.reload();
        assert.deepEqual(await shown(), ['#abbreviations', ['abbreviations']]);
        assert.equal(await page.$eval('.sidebar a[aria-current="page"]', (a) => a.getAttribute('href')), '#abbreviations');
    });

    test('reaches every sidebar entry by Tab, with its focus shown, and opens it by Enter', async () => {
        await page.goto(`${url}#erd`);
        await page.focus('.filter');
        const links = await page.$$eval('.sidebar a', (as) => as.map((a) => a.getAttribute('href')));
        const reached = [];
        for (let i = 0; i < links.length; ++i) {
            await page.keyboard.press('Tab');
            const [href, outline] = await page.evaluate(() => [document.activeElement.getAttribute('href'),
                getComputedStyle(document.activeElement).outlineStyle]);
            reached.push(href);
            assert.notEqual(outline, 'none', `the focus on ${href} is shown`);
        }
        assert.deepEqual(reached, links);
        await page.keyboard.press('Enter');
        assert.deepEqual(await visiblePages(page), [decodeURIComponent(links.at(-1).slice(1))]);
        // Back in the filter, which still narrows the items.
        await page.focus('.filter');
        await page.keyboard.type('sales');
        assert.deepEqual((await entityItems(page)).filter((i) => i.shown).map((i) => i.name), ['Sales Order', 'Sales Order', 'Sales Order']);
    });

    test('has nothing that an accessibility scan finds serious or critical, on each kind of page', async () => {
        await page.fill('.filter', '');
        await page.evaluate(fs.readFileSync(path.join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
        for (const fragment of ['#erd', '#logical-customer', '#glossary', '#postgres-customer']) {
            await page.goto(`${url}${fragment}`);
            if (!(await page.evaluate(() => typeof window.axe))) {
                await page.evaluate(fs.readFileSync(path.join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
            }
            await page.waitForFunction(() => !document.querySelector('.content-page.active .mermaid:not(.drawn), .content-page.active .entity-diagram:not(.drawn)'));
            const violations = await page.evaluate(async () => (await axe.run(document)).violations
                .filter((v) => v.impact === 'serious' || v.impact === 'critical')
                .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`));
            assert.deepEqual(violations, [], fragment);
        }
    });
});

// A reference through a column that may be null reads zero-or-one at the referenced entity, and
// two references between the same two entities are two lines, each with its label.
describe('relationships drawn as modelled', () => {
    test('draws optional references as optional and each of two references as its own line', async () => {
        const { url } = generate(fixture('references', {
            dialects: ['postgres'],
            models: [
                { entity: 'Address', attributes: [{ name: 'id', type: 'integer', pk: true }], relationships: [] },
                {
                    entity: 'Order',
                    attributes: [{ name: 'id', type: 'integer', pk: true }, { name: 'billing address', type: 'integer' },
                        { name: 'shipping address', type: 'integer', required: true }],
                    relationships: [{ entity: 'Address', type: 'many-to-one', source: 'billing address' },
                        { entity: 'Address', type: 'many-to-one', source: 'shipping address' }],
                },
            ],
        }));
        const { page, problems } = await open(url);
        const lines = await page.$$eval('#erd .mermaid svg path.er.relationshipLine', (paths) => paths.map((p) => ({
            start: p.getAttribute('marker-start'), end: p.getAttribute('marker-end'), d: p.getAttribute('d'),
        })));
        const labels = await page.$$eval('#erd .mermaid svg .er.relationshipLabel', (ts) => ts.map((t) => t.textContent));
        assert.deepEqual(labels, ['has (billing address)', 'has (shipping address)']);
        assert.equal(lines.length, 2);
        assert.notEqual(lines[0].d, lines[1].d, 'two lines, not one drawn twice');
        assert.match(lines[0].start, /ZERO_OR_ONE_START/);
        assert.match(lines[1].start, /ONLY_ONE_START/);
        assert.deepEqual(problems, []);
        await page.close();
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
        assert.ok(html.includes(`<script type="application/json" id="diagram-options">{"startOnLoad": false, "maxTextSize": ${diagram.length + 1}}</script>`));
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
// The physical pages hold their markup as text until they are first shown; the page's own
// fillDeferredPage puts it in place, as showing them would.
const scriptKeys = (page, dialect) => page.$$eval(`.content-page[id^="${dialect}-"]`, (pages) => Object.fromEntries(pages.map((p) => (fillDeferredPage(p), p)).map((p) => [
    p.querySelector('h2').textContent.replace(/ \([^)]*\)$/, ''),
    [...p.querySelector('pre').textContent.matchAll(/FOREIGN KEY \(([^)]+)\) REFERENCES ([^(]+)\(([^)]+)\)/g)]
        .map(([, column, table, reference]) => `${column} → ${table}.${reference}`),
])));

const relationshipColumns = (page) => page.$$eval('.content-page[id^="logical-"]', (pages) => Object.fromEntries(pages.map((p) => [
    p.querySelector('h2').textContent,
    [...[...p.querySelectorAll('h3')].find((h) => h.textContent === 'Relationships').nextElementSibling.querySelectorAll('tr')]
        .slice(1).map((r) => r.cells[2].textContent),
])));

// A physical page is put into the page when it is first shown: until then the browser has not
// parsed it, and then it is as written.
describe('physical pages put into the page when first shown', () => {
    test('hold their markup as text until shown, then show their tables and script', async () => {
        const { html, url } = generate(fixture('deferred', trickyProject()));
        const { page, problems } = await open(url);
        const physical = await page.$$eval('.content-page[id^="postgres-"], .content-page[id^="oracle-"]', (pages) => pages.map((p) => [p.children.length, p.firstElementChild.tagName, p.querySelectorAll('table').length]));
        assert.equal(physical.length, 2 * trickyNames.length);
        assert.ok(physical.every(([children, tag, tables]) => children === 1 && tag === 'SCRIPT' && tables === 0), 'no page parsed before it is shown');
        await page.click('.sidebar > a.nav-indent[href="#postgres-customer"]');
        const shown = await page.$eval('#postgres-customer', (p) => [p.querySelector('h2').textContent, p.querySelectorAll('table').length, p.querySelector('pre').textContent, !!p.querySelector('script')]);
        const script = fs.readFileSync(path.join(workDir, 'deferred', 'target', 'postgres', 'customer.sql'), 'utf8');
        assert.deepEqual(shown, ['Customer (Postgres)', 3, script.trimStart(), false]);
        assert.ok(html.includes('id="postgres-customer"><script type="text/html" class="deferred-page">'));
        assert.deepEqual(problems, []);
        await page.close();
    });
});

describe('a generated model of 1,000 entities', { skip: !benchgen && 'MORVANE_BENCHGEN is not set' }, () => {
    let page;
    let problems;
    let html;
    let url;

    before(async () => {
        const root = path.join(workDir, 'generated');
        // One dialect: the physical pages of all four make a page whose parsing alone outweighs
        // whatever the diagrams do (bench/run.sh times the page). Subject areas of 30 entities.
        execFileSync(benchgen, ['--out', root, '--entities', '1000', '--dialects', 'postgres', '--areas', '30'], { stdio: 'pipe' });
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
        const rows = (heading) => html.match(new RegExp(`<h3>${heading}</h3>[\\s\\S]*?</table>`, 'g'))
            .reduce((n, table) => n + (table.match(/<tr><td>/g) || []).length, 0);
        const [attributes, relationships] = [rows('Attributes'), rows('Relationships')];
        await page.waitForFunction(() => window.diagrams.library);
        assert.deepEqual(await page.$eval('#erd .diagram-size', (e) => [e.querySelector('p').textContent, e.querySelector('button').textContent]), [
            `The model has 1000 entities, ${attributes} attributes and ${relationships} relationships. Drawing the whole diagram may take long, and the page does not respond until it is done.`,
            'Draw the whole diagram',
        ]);
        assert.equal(await page.$$eval('#erd svg, .diagram-notice', (e) => e.length), 0);
        assert.deepEqual(await visiblePages(page), ['erd']);
    });

    test('draws an entity page\'s diagram on a click, with the entity and its neighbours', async () => {
        const items = await page.$$('.sidebar > a.nav-item[href^="#logical-"]');
        for (const item of items.slice(10, 13)) {
            const label = await item.evaluate((e) => e.textContent);
            await item.click();
            await page.waitForSelector('.content-page.active .entity-diagram svg');
            const id = await page.$eval('.content-page.active', (p) => p.id);
            const counts = await diagramCounts(page, '.content-page.active .entity-diagram svg');
            assert.deepEqual(counts.names.sort(), await neighboursOnPage(page, id), `the diagram of ${label}`);
        }
    });

    test('draws each subject area\'s diagram the first time its page is shown', async () => {
        const areas = await page.$$('.sidebar > a.nav-item[href^="#area-"]');
        assert.equal(areas.length, 34);
        for (const area of areas) {
            await area.click();
            await page.waitForSelector('.content-page.active .area-diagram svg');
            const members = await page.$$eval('.content-page.active .area-entities a', (as) => as.length);
            const counts = await diagramCounts(page, '.content-page.active .area-diagram svg');
            assert.ok(members >= 10 && counts.boxes >= members, `${members} entities, ${counts.boxes} boxes`);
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

    test('says where the whole diagram would be that the library did not run', async () => {
        const tampered = changedCopy(url, 'tampered.html', tamper);
        const { page: refused } = await open(tampered, { waitForDiagram: false });
        await refused.waitForSelector('#erd .diagram-notice');
        assert.equal(await refused.$eval('#erd .diagram-notice', (p) => p.textContent), notice);
        assert.equal(await refused.$$eval('#erd .diagram-size', (e) => e.length), 0);
        await refused.close();
    });
});

// Few entities, but with many attributes, which cost Mermaid as much time as many entities do.
describe('a model just larger than the page draws at once', () => {
    const count = 20;
    const project = {
        dialects: [],
        models: [...Array(count).keys()].map((i) => ({
            entity: `E${i}`,
            attributes: [{ name: 'id', type: 'integer', pk: true },
                ...[...Array(28).keys()].map((a) => ({ name: `attribute_${a}`, type: 'text' }))],
            relationships: i === 0 ? [] : [{ entity: `E${i - 1}`, type: 'many-to-one' }],
        })),
    };

    test('draws the whole diagram when the reader asks for it', async () => {
        const { url } = generate(fixture('above', project));
        const { page, problems } = await open(url, { waitForDiagram: false });
        await page.waitForFunction(() => window.diagrams.library);
        assert.equal(await page.$$eval('#erd svg', (e) => e.length), 0);
        assert.equal(await page.$eval('#erd .diagram-size p', (p) => p.textContent),
            'The model has 20 entities, 580 attributes and 19 relationships. Drawing the whole diagram may take long, and the page does not respond until it is done.');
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

describe('a page whose diagram library is not the one it was built with', () => {
    test('shows the notice where each diagram would be, and the rest works', async () => {
        const { url } = generate(fixture('unloaded', trickyProject()));
        const { page, problems } = await open(changedCopy(url, 'tampered.html', tamper), { waitForDiagram: false });
        await page.waitForSelector('#erd .diagram-notice');
        assert.equal(await page.$eval('#erd .diagram-notice', (p) => p.textContent), notice);
        assert.equal(await page.$$eval('svg:not(.logo)', (e) => e.length), 0);
        // No script of the file ran.
        assert.equal(await page.evaluate(() => typeof window.mermaid), 'undefined');
        assert.ok(problems.length === 1 && /Content Security Policy/.test(problems[0]), problems.join('\n'));
        await page.click('.sidebar > a[href="#logical-sales-order"]');
        assert.deepEqual(await visiblePages(page), ['logical-sales-order']);
        await page.waitForSelector('#logical-sales-order .diagram-notice');
        assert.equal(await page.$eval('#logical-sales-order .diagram-notice', (p) => p.textContent), notice);
        await page.close();
    });
});

// The Nu HTML checker (vnu-jar, which Java runs) finds no error in the page of the template, of
// names that hold blanks, hyphens and letters beyond ASCII, and of the names special to Mermaid,
// HTML and script.
describe('the page as HTML', () => {
    test('is valid by the Nu HTML checker', () => {
        const template = path.join(workDir, 'valid-template');
        fs.mkdirSync(template);
        execFileSync(morvane, ['init', template], { stdio: 'pipe' });
        const names = fixture('valid-names', {
            dialects: ['postgres', 'sqlserver'],
            models: ['Sales Order', 'Sales-Order Line', 'Kunden Stamm', 'Straße Über', '名前 表', 'Ünïcödé-Ñame'].map((entity, i, all) => ({
                entity,
                attributes: [{ name: 'id', type: 'integer', pk: true }, { name: 'Full Name', type: 'text' }],
                relationships: i === 0 ? [] : [{ entity: all[i - 1], type: 'many-to-one' }],
            })),
            abbreviations: { 'Sales Order': 'SO', 'Sales-Order Line': 'SOL', 'Kunden Stamm': 'KS', 'Straße Über': 'SU', '名前 表': 'NT', 'Ünïcödé-Ñame': 'UN' },
        });
        const pages = [template, names, fixture('valid-tricky', trickyProject())].map((root) => fileURLToPath(generate(root).url));
        const jar = path.join(here, 'node_modules', 'vnu-jar', 'build', 'dist', 'vnu.jar');
        let out = '';
        try {
            execFileSync(findOnPath(['java']), ['-jar', jar, '--errors-only', ...pages], { stdio: 'pipe', encoding: 'utf8' });
        } catch (e) {
            out = `${e.stdout}${e.stderr}`;
        }
        assert.equal(out, '');
    });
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
        await page.click('.sidebar > a[href="#logical-order"]');
        await page.waitForSelector('#logical-order .entity-diagram svg');
        assert.deepEqual((await diagramCounts(page, '#logical-order .entity-diagram svg')).names.sort(), ['Country', 'Customer', 'Order']);
        const columns = await relationshipColumns(page);
        assert.equal(columns.Order.length, 2);
        assert.deepEqual(columns, await scriptKeys(page, 'postgres'));
        await page.setViewportSize({ width: 1100, height: 1460 });
        if (screenshotDir) await page.screenshot({ path: path.join(screenshotDir, 'entity-page.png') });
    });

    test('zooms and moves a drawn diagram by its buttons, the wheel, the keyboard and dragging', async () => {
        await page.setViewportSize({ width: 1100, height: 900 });
        await page.goto(`${page.url().split('#')[0]}#erd`);
        await page.waitForSelector('#erd .diagram-view svg');
        const view = page.locator('#erd .diagram-view');
        // The diagram's width and place within its view.
        const size = () => page.$eval('#erd .diagram-view svg', (svg) => {
            const r = svg.getBoundingClientRect();
            const v = svg.parentNode.getBoundingClientRect();
            return { width: r.width, x: r.x - v.x, y: r.y - v.y };
        });
        const close = (a, b) => Math.abs(a - b) < 0.5;
        const fitted = await size();
        await page.click('#erd button[aria-label="Zoom in"]');
        assert.ok(close((await size()).width, fitted.width * 1.25), 'the button zooms in by a quarter');
        await page.click('#erd button[aria-label="Zoom out"]');
        assert.ok(close((await size()).width, fitted.width));
        await view.focus();
        await page.keyboard.press('+');
        await page.keyboard.press('+');
        assert.ok(close((await size()).width, fitted.width * 1.5625), 'the + key zooms in');
        const zoomed = await size();
        await page.keyboard.press('ArrowRight');
        assert.ok(close((await size()).x, zoomed.x - 60), 'the arrow keys move it');
        const box = await view.boundingBox();
        const scrolled = await page.$eval('.content', (c) => c.scrollTop);
        await page.mouse.move(box.x + 100, box.y + 100);
        await page.mouse.wheel(0, -100);
        await page.waitForFunction((w) => document.querySelector('#erd .diagram-view svg').getBoundingClientRect().width > w + 1, zoomed.width);
        const wheeled = await size();
        // The wheel zooms the diagram and leaves the page behind it where it was.
        assert.equal(await page.$eval('.content', (c) => c.scrollTop), scrolled);
        await page.mouse.down();
        await page.mouse.move(box.x + 40, box.y + 70, { steps: 4 });
        await page.mouse.up();
        const dragged = await size();
        assert.ok(close(dragged.x, wheeled.x - 60) && close(dragged.y, wheeled.y - 30), 'dragging moves it');
        assert.ok(close(dragged.width, wheeled.width), 'dragging keeps the scale');
        await page.click('#erd button[aria-label="Fit the diagram"]');
        assert.deepEqual(await size(), fitted);
    });
});

// The README's screenshots of a subject area and of a zoomed whole diagram, of a generated model
// of 60 entities in two areas.
describe('a model in subject areas', { skip: !benchgen && 'MORVANE_BENCHGEN is not set' }, () => {
    let page;

    before(async () => {
        const root = path.join(workDir, 'areas');
        execFileSync(benchgen, ['--out', root, '--entities', '60', '--attributes', '6', '--dialects', 'postgres', '--areas', '30'], { stdio: 'pipe' });
        const { url } = generate(root);
        ({ page } = await open(url));
        await page.setViewportSize({ width: 1400, height: 1000 });
    });

    test('draws an area\'s diagram: its entities with attributes, and its neighbours as boxes', async () => {
        await page.click('.sidebar > a.nav-item[href="#area-area-01"]');
        await page.waitForSelector('#area-area-01 .area-diagram svg');
        const members = await page.$$eval('#area-area-01 .area-entities a', (as) => as.length);
        assert.equal(members, 30);
        const boxes = await page.$$eval('#area-area-01 .area-diagram svg g[id^="entity-"]', (gs) => gs.map((g) => g.querySelectorAll('text.er.entityLabel').length > 1));
        assert.equal(boxes.filter((withRows) => withRows).length, members);
        assert.ok(boxes.length > members, 'the entities outside the area that it relates to');
        if (screenshotDir) {
            await page.$eval('#area-area-01 .area-diagram', (d) => d.scrollIntoView());
            for (let i = 0; i < 3; ++i) await page.click('#area-area-01 button[aria-label="Zoom in"]');
            await page.screenshot({ path: path.join(screenshotDir, 'area-diagram.png') });
        }
    });

    test('zooms the whole diagram so that its names can be read', async () => {
        await page.click('.sidebar > a.folder[href="#erd"]');
        await page.waitForSelector('#erd .mermaid svg');
        const width = () => page.$eval('#erd .diagram-view svg', (svg) => svg.getBoundingClientRect().width);
        const fitted = await width();
        for (let i = 0; i < 7; ++i) await page.click('#erd button[aria-label="Zoom in"]');
        assert.ok(await width() > fitted * 4.7);
        if (screenshotDir) await page.screenshot({ path: path.join(screenshotDir, 'zoomed-diagram.png') });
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
        await page.click('.sidebar > a[href="#logical-order-line"]');
        await page.waitForSelector('#logical-order-line .entity-diagram svg');
        assert.deepEqual(problems, []);
        await page.close();
    });
});
