// What both schema tests share: the programs under test, a project made by `morvane init`, and
// which schema a file of a project follows.

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function required(name) {
    const value = process.env[name];
    if (!value) throw new Error(`${name} is not set`);
    return value;
}

// Runs the built morvane; returns its status and output without failing on a non-zero status.
export function morvane(args, cwd) {
    const r = spawnSync(required('MORVANE_BINARY'), args, { cwd, encoding: 'utf8' });
    if (r.error) throw r.error;
    return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// A new project, as `morvane init` makes it in an empty folder of a temporary folder; remove()
// takes the temporary folder away.
export function makeProject() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-schemas-'));
    const project = path.join(dir, 'shop');
    fs.mkdirSync(project);
    const r = morvane(['init'], project);
    if (r.status !== 0) throw new Error(`morvane init failed: ${r.stderr}`);
    return { dir, project, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

export function generate(out, entities) {
    execFileSync(required('MORVANE_BENCHGEN'), ['--out', out, '--entities', String(entities)], {
        stdio: ['ignore', 'ignore', 'pipe'],
    });
}

export const schemasDir = (project) => path.join(project, '.morvane', 'schemas');

// The schema that a project file follows by where it is: morvane.yml, a model file, or the
// standards file <name>.yml with <name>.schema.json.
export function schemaFor(relative) {
    const parts = relative.split(path.sep);
    if (relative === 'morvane.yml') return 'morvane.schema.json';
    if (parts[0] === 'models') return 'model.schema.json';
    if (parts[0] === 'standards') return `${parts[1].replace(/\.ya?ml$/, '')}.schema.json`;
    throw new Error(`no schema for ${relative}`);
}

// The schema that the first line of a file names for the YAML language server, as a path.
export function modelineSchema(file) {
    const first = fs.readFileSync(file, 'utf8').split('\n', 1)[0];
    const m = /^# yaml-language-server: \$schema=(\S+)$/.exec(first);
    return m ? path.resolve(path.dirname(file), m[1]) : null;
}

// The YAML files of a project that morvane reads, relative to it.
export function projectFiles(project) {
    const files = ['morvane.yml'];
    for (const folder of ['models', 'standards']) {
        for (const name of fs.readdirSync(path.join(project, folder)).sort()) {
            if (/\.ya?ml$/.test(name)) files.push(path.join(folder, name));
        }
    }
    return files;
}
