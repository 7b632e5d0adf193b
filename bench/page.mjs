// Times pages written by `morvane docs` in headless Chromium, with the diagram library served
// from this machine: for the page of a large model, the load event, the first answer to a script
// after it, and the drawing of an entity page's diagram after a click on its sidebar item; for
// the page of a model small enough to be drawn whole on load, that drawing.
//
// Usage: node bench/page.mjs RUNS LARGE_PAGE SMALL_PAGE
// Prints one line per run: "load answer click whole", in seconds, as bench/run.sh reads them.
// playwright-core and mermaid come from tests/browser (npm ci there).

import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const browserTests = path.join(here, '..', 'tests', 'browser');
const { chromium } = createRequire(path.join(browserTests, 'package.json'))('playwright-core');
const mermaidFile = fs.readFileSync(path.join(browserTests, 'node_modules', 'mermaid', 'dist', 'mermaid.min.js'));

const [runs, largePage, smallPage] = process.argv.slice(2);
if (!(Number(runs) > 0) || !largePage || !smallPage) {
    console.error('Usage: node bench/page.mjs RUNS LARGE_PAGE SMALL_PAGE');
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

// Seconds from a click on the sidebar item to its entity diagram drawn, timed in the page.
async function clickToDiagram(page, item) {
    await page.evaluate((selector) => {
        window.timing = {};
        document.addEventListener('click', () => { timing.click = performance.now(); }, { capture: true, once: true });
        new MutationObserver((changes, observer) => {
            if (!document.querySelector(selector)) return;
            timing.drawn = performance.now();
            observer.disconnect();
        }).observe(document.querySelector('.content'), { childList: true, subtree: true });
    }, entityDiagram);
    await item.click();
    await page.waitForSelector(entityDiagram, { timeout: 0 });
    return (await page.evaluate(() => timing.drawn - timing.click)) / 1000;
}

const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

async function measureLarge(context) {
    const page = await context.newPage();
    await page.goto(`file://${path.resolve(largePage)}`, { timeout: 0 });
    const load = (await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventStart)) / 1000;
    const start = process.hrtime.bigint();
    await page.evaluate(() => document.querySelectorAll('#erd .mermaid').length);
    const answer = Number(process.hrtime.bigint() - start) / 1e9;
    await page.waitForFunction(() => window.diagrams.library, null, { timeout: 0 });
    const items = await page.$$('.sidebar > div.nav-item:not(.nav-indent)');
    const clicks = [];
    for (const item of items.slice(10, 13)) clicks.push(await clickToDiagram(page, item));
    await page.close();
    return { load, answer, click: median(clicks) };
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

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-page-bench-'));
const context = await chromium.launchPersistentContext(profile, {
    executablePath: findOnPath(['chromium', 'chromium-browser']),
    headless: true,
    viewport: { width: 1200, height: 760 },
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
    // The library from this machine, whatever host the page names; nothing else leaves it.
    await context.route('**/*', (route) => {
        const url = route.request().url();
        if (url.startsWith('file://')) return route.continue();
        if (url.endsWith('/dist/mermaid.min.js')) {
            return route.fulfill({ body: mermaidFile, contentType: 'text/javascript', headers: { 'access-control-allow-origin': '*' } });
        }
        return route.abort();
    });
    for (let run = 0; run < Number(runs); ++run) {
        const { load, answer, click } = await measureLarge(context);
        const whole = await measureSmall(context);
        console.log([load, answer, click, whole].map((s) => s.toFixed(6)).join(' '));
    }
} finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
}
