// Times pages written by `morvane docs` in headless Chromium, opened as files with every request
// refused (the page loads nothing): for the page of a large model, the load event, the first
// answer to a click on an entity after the navigation began, the drawing of an entity page's
// diagram and of a subject area's diagram after a click on its sidebar item; for the page of a
// model small enough to be drawn whole on load, that drawing. With "cost", Mermaid's time to draw
// diagrams of a range of sizes, the measure of the page's rule for what it draws at once.
//
// Usage: node bench/page.mjs RUNS LARGE_PAGE SMALL_PAGE
//        node bench/page.mjs cost
// Prints one line per run: "load answer click area whole", in seconds (area 0 for a page without
// subject areas); with "cost", one line per size: "entities attributes relationships ms".
// playwright-core comes from tests/browser (npm ci there), Mermaid's file from third_party.

import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const browserTests = path.join(here, '..', 'tests', 'browser');
const { chromium } = createRequire(path.join(browserTests, 'package.json'))('playwright-core');

const [runs, largePage, smallPage] = process.argv.slice(2);
const costMode = runs === 'cost';
if (!costMode && (!(Number(runs) > 0) || !largePage || !smallPage)) {
    console.error('Usage: node bench/page.mjs RUNS LARGE_PAGE SMALL_PAGE | cost');
    process.exit(2);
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

const entityDiagram = '.content-page.active .entity-diagram svg';
const areaDiagram = '.content-page.active .area-diagram svg';

// Records in the page when the element of `selector` first appears, before any of its scripts
// run, so that the time is the page's own and not the driver's polling.
function recordAppearance(selector) {
    window.appeared = null;
    new MutationObserver((changes, observer) => {
        if (!document.querySelector(selector)) return;
        window.appeared = performance.now();
        observer.disconnect();
    }).observe(document, { childList: true, subtree: true });
}

// Seconds from a click on the sidebar item to the diagram of `selector` drawn, timed in the page.
async function clickToDiagram(page, item, selector = entityDiagram) {
    await page.evaluate((selector) => {
        window.timing = {};
        document.addEventListener('click', () => { timing.click = performance.now(); }, { capture: true, once: true });
        new MutationObserver((changes, observer) => {
            if (!document.querySelector(selector)) return;
            timing.drawn = performance.now();
            observer.disconnect();
        }).observe(document.querySelector('.content'), { childList: true, subtree: true });
    }, selector);
    await item.click();
    await page.waitForSelector(selector, { timeout: 0 });
    return (await page.evaluate(() => timing.drawn - timing.click)) / 1000;
}

const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

// Notes, from inside the page, when an entity's page is first shown after a click.
function recordAnswer() {
    window.answered = null;
    new MutationObserver((changes, observer) => {
        const active = document.querySelector('.content-page.active');
        if (!active || !active.id.startsWith('logical-')) return;
        window.answered = performance.now();
        observer.disconnect();
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class'] });
}

async function measureLarge(context) {
    const page = await context.newPage();
    await page.addInitScript(recordAnswer);
    // The first entity's item is clicked as soon as it is there, while the page may still be
    // parsing the rest; the answer is when its page is shown.
    await page.goto(`file://${path.resolve(largePage)}`, { timeout: 0, waitUntil: 'commit' });
    await page.click('.sidebar > a.nav-item[href^="#logical-"]', { timeout: 0 });
    await page.waitForFunction(() => window.answered, null, { timeout: 0 });
    await page.waitForLoadState('load', { timeout: 0 });
    const load = (await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventStart)) / 1000;
    const answer = (await page.evaluate(() => window.answered)) / 1000;
    await page.waitForFunction(() => window.diagrams.library, null, { timeout: 0 });
    const items = await page.$$('.sidebar > a.nav-item[href^="#logical-"]');
    const clicks = [];
    for (const item of items.slice(10, 13)) clicks.push(await clickToDiagram(page, item));
    const areas = await page.$$('.sidebar > a.nav-item[href^="#area-"]');
    const areaClicks = [];
    for (const item of areas.slice(0, 3)) areaClicks.push(await clickToDiagram(page, item, areaDiagram));
    await page.close();
    return { load, answer, click: median(clicks), area: areaClicks.length ? median(areaClicks) : 0 };
}

async function measureSmall(context) {
    const page = await context.newPage();
    await page.addInitScript(recordAppearance, '#erd .mermaid svg');
    await page.goto(`file://${path.resolve(smallPage)}`, { timeout: 0 });
    await page.waitForSelector('#erd .mermaid svg', { timeout: 0 });
    const whole = (await page.evaluate(() => window.appeared)) / 1000;
    await page.close();
    return whole;
}

// An erDiagram of `entities` boxes with `attributes` rows each and `relationships` lines, each
// line labelled apart so that Mermaid draws every one.
function sizedDiagram(entities, attributes, relationships) {
    let text = 'erDiagram';
    for (let e = 0; e < entities; ++e) {
        text += `\n    Entity_${e} {`;
        for (let a = 0; a < attributes; ++a) text += `\n        varchar attribute_number_${a}`;
        text += '\n    }';
    }
    let seed = 7;
    for (let r = 0; r < relationships; ++r) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        const from = r % entities;
        const to = (from + 1 + (seed % Math.max(1, entities - 1))) % entities;
        text += `\n    Entity_${from} ||--o{ Entity_${to} : "line ${r}"`;
    }
    return text;
}

// Milliseconds that Mermaid takes to draw each size, the median of three drawings.
async function measureCost(context) {
    const page = await context.newPage();
    await page.setContent('<!DOCTYPE html><html><body><div id="out"></div></body></html>');
    await page.addScriptTag({ content: fs.readFileSync(path.join(here, '..', 'third_party', 'mermaid', 'mermaid.min.js'), 'utf8') });
    await page.evaluate(() => window.mermaid.initialize({ startOnLoad: false, maxTextSize: 1e8 }));
    const sizes = [[10, 12, 15], [35, 1, 52], [35, 12, 52], [50, 12, 75], [100, 1, 150], [200, 1, 300],
        [20, 1, 140], [35, 50, 52], [10, 150, 15], [30, 151, 45], [3, 500, 3], [3, 2001, 3]];
    for (const [entities, attributes, relationships] of sizes) {
        const source = sizedDiagram(entities, attributes, relationships);
        const times = [];
        for (let i = 0; i < 3; ++i) {
            times.push(await page.evaluate(async (text) => {
                const out = document.getElementById('out');
                const start = performance.now();
                out.innerHTML = (await window.mermaid.render(`d${Math.random().toString(36).slice(2)}`, text)).svg;
                out.getBoundingClientRect();
                const took = performance.now() - start;
                out.innerHTML = '';
                return took;
            }, source));
        }
        console.log([entities, entities * attributes, relationships, median(times).toFixed(1)].join(' '));
    }
    await page.close();
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-page-bench-'));
const context = await chromium.launchPersistentContext(profile, {
    executablePath: findOnPath(['chromium', 'chromium-browser']),
    headless: true,
    viewport: { width: 1200, height: 760 },
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
    // The page loads nothing; were it to, the request would go nowhere.
    await context.route('**/*', (route) => (route.request().url().startsWith('file://') ? route.continue() : route.abort()));
    if (costMode) {
        await measureCost(context);
    } else {
        for (let run = 0; run < Number(runs); ++run) {
            const { load, answer, click, area } = await measureLarge(context);
            const whole = await measureSmall(context);
            console.log([load, answer, click, area, whole].map((s) => s.toFixed(6)).join(' '));
        }
    }
} finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
}
