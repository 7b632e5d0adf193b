// Checks SQL scripts written by morvane with a parser nobody here wrote: sqlparser-rs, compiled to
// WebAssembly, in its own dialect for each of morvane's dialects. On top of the parser, a few rules
// of each database that a parser cannot know (which statements a Snowflake table takes, which
// indexes Oracle refuses, which variables T-SQL has declared).
//
//   node check.mjs --dialect KEY FILE... [--dialect KEY FILE...]
//
// Prints each failure with its file, line, statement and message, and exits with status 1 if there
// is any.

import fs from 'node:fs';
import { fileURLToPath } from 'node:url';

import { init, parse } from '@guanmingchiu/sqlparser-ts';

await init();

export const parserDialects = {
    oracle: 'oracle',
    snowflake: 'snowflake',
    postgres: 'postgresql',
    sqlserver: 'mssql',
};

// The pieces of a script between the semicolons that end its statements, each with its offset.
// Semicolons inside literals, quoted names and comments end nothing. Snowflake reads a backslash
// in a literal as an escape, so that `'\''` holds a quote there; the other three read it as a
// plain character. A doubled quote reads as two literals back to back, which splits alike.
export function splitStatements(text, dialect) {
    const backslashEscapes = dialect === 'snowflake';
    const pieces = [];
    let start = 0;
    let i = 0;
    while (i < text.length) {
        const c = text[i];
        if (c === "'" || c === '"') {
            for (i++; i < text.length && text[i] !== c; i++) {
                if (backslashEscapes && c === "'" && text[i] === '\\') i++;
            }
            i++;
        } else if (text.startsWith('--', i)) {
            const end = text.indexOf('\n', i);
            i = end < 0 ? text.length : end + 1;
        } else if (text.startsWith('/*', i)) {
            const end = text.indexOf('*/', i + 2);
            i = end < 0 ? text.length : end + 2;
        } else if (c === ';') {
            pieces.push({ text: text.slice(start, i), offset: start });
            start = ++i;
        } else {
            i++;
        }
    }
    pieces.push({ text: text.slice(start), offset: start });
    return pieces;
}

// Splits a parenthesised list at its top-level commas.
function splitList(text) {
    const items = [];
    let depth = 0;
    let start = 0;
    for (let i = 0; i < text.length; i++) {
        const c = text[i];
        if (c === "'") {
            i = text.indexOf("'", i + 1);
            if (i < 0) break;
        } else if (c === '(') {
            depth++;
        } else if (c === ')') {
            depth--;
        } else if (c === ',' && depth === 0) {
            items.push(text.slice(start, i).trim());
            start = i + 1;
        }
    }
    items.push(text.slice(start).trim());
    return items;
}

// Documented statements that the parser rejects. A statement of that shape is checked in a form
// the parser knows that keeps every part of it but the one the parser lacks, so the parser still
// reads its names, types and options.
const narrowings = {
    postgres: [
        {
            // ALTER TABLE name ALTER [ COLUMN ] column DROP IDENTITY [ IF EXISTS ], which makes an
            // identity column a plain one. The parser knows ADD GENERATED only; the statement is
            // checked as the DROP DEFAULT of the same column.
            pattern: /^ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+DROP\s+IDENTITY$/i,
            rewrite: ([, table, column]) => `ALTER TABLE ${table} ALTER COLUMN ${column} DROP DEFAULT`,
        },
    ],
    sqlserver: [
        {
            // ALTER TABLE table ADD [ CONSTRAINT name ] DEFAULT constant_expression FOR column,
            // SQL Server's only way to give an existing column a default. The parser knows no
            // default constraint; the expression is checked as the SET DEFAULT of other databases.
            pattern: /^ALTER\s+TABLE\s+(\S+)\s+ADD\s+CONSTRAINT\s+\S+\s+DEFAULT\s+([\s\S]+)\s+FOR\s+(\S+)$/i,
            rewrite: ([, table, value, column]) => `ALTER TABLE ${table} ALTER COLUMN ${column} SET DEFAULT ${value}`,
        },
        {
            // ALTER TABLE table_name ALTER COLUMN column_name
            //     [ type_schema_name. ] type_name [ ( { precision [ , scale ] | max } ) ]
            //     [ COLLATE collation_name ] [ NULL | NOT NULL ] [ SPARSE ]
            // The parser knows only the SET / DROP forms of other databases. The column part is
            // checked as the column definition of ADD, which must then hold a type and nothing but
            // COLLATE, NULL or NOT NULL. So T-SQL's only form of ALTER COLUMN is checked here.
            pattern: /^ALTER\s+TABLE\s+(\S+)\s+ALTER\s+COLUMN\s+(\S+)\s+([\s\S]+)$/i,
            rewrite: ([, table, column, definition]) => `ALTER TABLE ${table} ADD ${column} ${definition}`,
            verify([statement]) {
                const ops = statement.AlterTable?.operations ?? [];
                if (ops.length !== 1) return 'T-SQL changes one column per ALTER COLUMN statement';
                const def = ops[0].AddColumn?.column_def;
                const custom = def?.data_type?.Custom?.[0]?.[0]?.Identifier?.value?.toUpperCase();
                if (['SET', 'DROP', 'TYPE'].includes(custom)) return `${custom} is not a type: T-SQL writes ALTER COLUMN c type [NOT] NULL`;
                const other = def?.options.find((o) => !['Null', 'NotNull'].includes(o.option) && !o.option.Collation);
                return other ? `ALTER COLUMN takes a type, COLLATE and NULL or NOT NULL, not ${Object.keys(other.option)[0]}` : null;
            },
        },
    ],
    snowflake: [
        {
            // ALTER TABLE name UNSET COMMENT, which removes the table's comment. The parser knows
            // no UNSET; the statement is checked as the COMMENT ON ... IS NULL of other databases.
            pattern: /^ALTER\s+TABLE\s+(\S+)\s+UNSET\s+COMMENT$/i,
            rewrite: ([, table]) => `COMMENT ON TABLE ${table} IS NULL`,
        },
        {
            // ALTER TABLE name ALTER [ COLUMN ] column UNSET COMMENT, the same for a column.
            pattern: /^ALTER\s+TABLE\s+(\S+)\s+ALTER\s+(?:COLUMN\s+)?(\S+)\s+UNSET\s+COMMENT$/i,
            rewrite: ([, table, column]) => `COMMENT ON COLUMN ${table}.${column} IS NULL`,
        },
    ],
    oracle: [
        {
            // ALTER TABLE table MODIFY column DEFAULT expr, which changes the default alone (DEFAULT
            // NULL takes it away). The parser's MODIFY takes a whole column definition; the
            // statement is checked with a type put before the default.
            pattern: /^ALTER\s+TABLE\s+(\S+)\s+MODIFY\s+(\S+)\s+DEFAULT\s+([\s\S]+)$/i,
            rewrite: ([, table, column, value]) => `ALTER TABLE ${table} MODIFY ${column} NUMBER DEFAULT ${value}`,
        },
        {
            // ALTER TABLE table MODIFY ( column [ datatype ] [ NULL | NOT NULL ] [, ...] )
            // The parser knows MODIFY without the parentheses, one column at a time.
            pattern: /^ALTER\s+TABLE\s+(\S+)\s+MODIFY\s*\(([\s\S]*)\)$/i,
            rewrite: ([, table, list]) => `ALTER TABLE ${table} ` + splitList(list).map((c) => `MODIFY ${c}`).join(', '),
        },
    ],
};

// Documented column types that the parser rejects, wherever they stand in a statement: each is
// checked for its own form here and replaced by a type the parser knows, so that the parser still
// reads the rest of the statement.
const typeNarrowings = {
    oracle: [
        {
            // INTERVAL DAY [(day_precision)] TO SECOND [(fractional_seconds_precision)], both
            // precisions 0 to 9 (Oracle Database SQL Language Reference, "Data Types"). The parser
            // knows INTERVAL alone.
            pattern: /\bINTERVAL\s+DAY\s*(?:\(\s*(\d+)\s*\))?\s+TO\s+SECOND\s*(?:\(\s*(\d+)\s*\))?/gi,
            replacement: 'INTERVAL',
            verify: (m) => [m[1], m[2]].every((p) => p === undefined || Number(p) <= 9) ? null : `${m[0]}: the precisions are 0 to 9`,
        },
    ],
};

// The statement with each such type replaced, and the first fault of their forms, or null.
function narrowTypes(sql, dialect) {
    let problem = null;
    for (const n of typeNarrowings[dialect] ?? []) {
        sql = sql.replace(n.pattern, (...m) => {
            problem ??= n.verify(m);
            return n.replacement;
        });
    }
    return { sql, problem };
}

function tryParse(sql, dialect) {
    try {
        return { statements: parse(sql, parserDialects[dialect]) };
    } catch (e) {
        return { error: e.message };
    }
}

// The line of each offset, for offsets that never decrease.
function lineCounter(text) {
    let line = 1;
    let at = 0;
    return (offset) => {
        for (let i = text.indexOf('\n', at); i >= 0 && i < offset; i = text.indexOf('\n', i + 1)) {
            line++;
            at = i + 1;
        }
        return line;
    };
}

// The parser counts lines from the start of what it was given; the report counts them in the file.
function inFile(message, firstLine) {
    return message.replace(/Line: (\d+)/, (_, n) => `Line: ${Number(n) + firstLine - 1}`);
}

// Parses one script. Returns { failures, statements }: each failure { line, statement, message },
// each statement { line, text, ast }.
export function checkScript(text, dialect) {
    if (!(dialect in parserDialects)) throw new Error(`unknown dialect ${dialect}`);
    const failures = [];
    const statements = [];
    const checked = [];
    const lineAt = lineCounter(text);
    for (const piece of splitStatements(text, dialect)) {
        const lead = /^(?:\s+|--[^\n]*(?:\n|$)|\/\*[\s\S]*?\*\/)*/.exec(piece.text)[0].length;
        const body = piece.text.slice(lead).trimEnd();
        const firstLine = lineAt(piece.offset);
        const line = lineAt(piece.offset + lead);
        if (body === '') {
            checked.push(piece.text);
            continue;
        }
        let sql = piece.text;
        let verify = null;
        let note = '';
        for (const n of narrowings[dialect] ?? []) {
            const m = n.pattern.exec(body);
            if (m) {
                sql = piece.text.slice(0, lead) + n.rewrite(m);
                verify = n.verify;
                note = ` (checked as: ${n.rewrite(m)})`;
                break;
            }
        }
        const typed = narrowTypes(sql, dialect);
        sql = typed.sql;
        checked.push(sql);
        const got = tryParse(sql, dialect);
        const problem = typed.problem ? typed.problem
            : got.error ? inFile(got.error, firstLine)
            : got.statements.length !== 1 ? `the parser read ${got.statements.length} statements here`
            : verify?.(got.statements);
        if (problem) {
            failures.push({ line, statement: body, message: problem + note });
        } else {
            statements.push({ line, text: body, ast: got.statements[0] });
        }
    }
    // The whole script once more, so that a statement that the splitting above cut or joined wrongly
    // cannot pass.
    if (failures.length === 0) {
        const whole = tryParse(checked.join(';'), dialect);
        if (whole.error) {
            failures.push({ line: 0, statement: '(the whole script)', message: whole.error });
        } else if (whole.statements.length !== statements.length) {
            failures.push({
                line: 0, statement: '(the whole script)',
                message: `the parser read ${whole.statements.length} statements, the check ${statements.length}`,
            });
        }
    }
    for (const rule of [...rules.all, ...(rules[dialect] ?? [])]) failures.push(...rule(statements));
    failures.sort((a, b) => a.line - b.line);
    return { failures, statements };
}

// ---- rules of the databases that the parser does not know ------------------------------------

const nameOf = (objectName) => objectName.map((part) => (part.Identifier ?? part).value).join('.');
// Unquoted names: every one of the four databases compares them regardless of case.
const keyOf = (name) => name.toUpperCase();
const columnsOf = (list) => list.map((c) => keyOf(c.column?.expr?.Identifier?.value ?? c.value)).join(', ');

function fail(statement, message) {
    return { line: statement.line, statement: statement.text, message };
}

// Walks the statements in the order the database runs them, keeping the tables, constraints and
// indexes they make (dropping a table drops what it holds), and calls check(object, catalog,
// statement) before each object is added. Names are upper-cased.
function walkCatalog(statements, check) {
    let catalog = [];
    const add = (s, object) => {
        check(object, catalog, s);
        catalog.push({ ...object, line: s.line });
    };
    const addConstraint = (s, table, constraint) => {
        const [type, body] = Object.entries(constraint)[0];
        const indexing = type === 'PrimaryKey' || type === 'Unique';
        add(s, {
            kind: indexing ? 'key' : 'constraint',
            label: type === 'PrimaryKey' ? 'primary key' : type === 'Unique' ? 'unique key' : 'constraint',
            name: body.name ? keyOf(body.name.value) : null,
            table,
            columns: indexing ? columnsOf(body.columns) : null,
        });
    };
    const names = (list) => list.map((n) => keyOf(nameOf(n)));
    for (const s of statements) {
        const { CreateTable: create, CreateIndex: index, AlterTable: alter, Drop: drop } = s.ast;
        if (create) {
            const table = keyOf(nameOf(create.name));
            add(s, { kind: 'table', label: 'table', name: table, table });
            for (const c of create.constraints) addConstraint(s, table, c);
        } else if (index) {
            add(s, {
                kind: 'index', label: 'index', name: keyOf(nameOf(index.name)),
                table: keyOf(nameOf(index.table_name)), columns: columnsOf(index.columns),
            });
        } else if (alter) {
            const table = keyOf(nameOf(alter.name));
            for (const op of alter.operations) {
                if (op.AddConstraint) addConstraint(s, table, op.AddConstraint.constraint);
                if (op.DropConstraint) {
                    const name = keyOf(op.DropConstraint.name.value);
                    catalog = catalog.filter((o) => !(o.table === table && o.name === name && ['key', 'constraint'].includes(o.kind)));
                }
                if (op.DropPrimaryKey) catalog = catalog.filter((o) => !(o.table === table && o.label === 'primary key'));
            }
        } else if (drop?.object_type === 'Table') {
            const dropped = names(drop.names);
            catalog = catalog.filter((o) => !dropped.includes(o.table));
        } else if (drop?.object_type === 'Index') {
            const dropped = names(drop.names);
            catalog = catalog.filter((o) => !(o.kind === 'index' && dropped.includes(o.name)));
        }
    }
}

// Table names, constraint names and index names are each unique in a schema, and a primary or
// unique key makes an index of its own name.
const namespaces = {
    table: ['table'],
    constraint: ['constraint', 'key'],
    key: ['constraint', 'key', 'index'],
    index: ['index', 'key'],
};
function uniqueNames(statements) {
    const failures = [];
    walkCatalog(statements, (object, catalog, s) => {
        const earlier = object.name && catalog.find((o) => o.name === object.name && namespaces[object.kind].includes(o.kind));
        if (earlier) failures.push(fail(s, `the name ${object.name} is already used by the ${earlier.label} in line ${earlier.line}`));
    });
    return failures;
}

// ORA-01408 "such column list already indexed": a primary or unique key has made an index on its
// columns, or an earlier index covers the same columns.
function noRepeatedIndex(statements) {
    const failures = [];
    walkCatalog(statements, (object, catalog, s) => {
        if (object.kind !== 'index') return;
        const earlier = catalog.find((o) => ['key', 'index'].includes(o.kind) && o.table === object.table && o.columns === object.columns);
        if (earlier) {
            failures.push(fail(s, `ORA-01408: the columns (${object.columns}) of ${object.table} are already indexed by the ${[earlier.label, earlier.name].filter(Boolean).join(' ')} in line ${earlier.line}`));
        }
    });
    return failures;
}

// Snowflake creates indexes on hybrid tables only; morvane's scripts create standard tables.
function noIndex(statements) {
    return statements.filter((s) => s.ast.CreateIndex)
        .map((s) => fail(s, 'Snowflake creates indexes only on hybrid tables, and this script creates standard tables'));
}

// The named parameters of T-SQL's extended-property procedures.
const propertyLevels = ['@level0type', '@level0name', '@level1type', '@level1name', '@level2type', '@level2name'];
const propertyProcedures = {
    sp_addextendedproperty: ['@name', '@value', ...propertyLevels],
    sp_updateextendedproperty: ['@name', '@value', ...propertyLevels],
    sp_dropextendedproperty: ['@name', ...propertyLevels],
};

// The parameters of an EXEC as [name, expression], the name of a positional one taken from the
// procedure's list, or as { problem } for one that T-SQL refuses.
function parametersOf(execute) {
    const procedure = execute.name.at(-1).Identifier.value.toLowerCase();
    const known = propertyProcedures[procedure];
    const out = [];
    let named = false;
    for (const [i, p] of execute.parameters.entries()) {
        const left = p.BinaryOp?.op === 'Eq' && p.BinaryOp.left.Identifier?.value;
        if (left && left.startsWith('@')) {
            named = true;
            out.push([left.toLowerCase(), p.BinaryOp.right]);
        } else if (named) {
            out.push({ problem: 'a parameter without a name follows a named one (Msg 119)' });
        } else {
            out.push([known?.[i] ?? `#${i + 1}`, p]);
        }
    }
    return { procedure, known, parameters: out };
}

function variablesIn(node, found = []) {
    if (Array.isArray(node)) {
        for (const n of node) variablesIn(n, found);
    } else if (node && typeof node === 'object') {
        const id = node.Identifier?.value;
        if (typeof id === 'string' && id.startsWith('@')) found.push(id);
        for (const v of Object.values(node)) variablesIn(v, found);
    }
    return found;
}

// EXEC takes a constant, a variable or DEFAULT for each parameter, no expression.
function isConstantOrVariable(e) {
    const id = e.Identifier?.value;
    return Boolean(e.Value || e.UnaryOp?.expr?.Value || (id && (id.startsWith('@') || id.toUpperCase() === 'DEFAULT')));
}

// A script without GO runs as one batch: a variable is declared once, before its first use
// (Msg 134 "The variable name has already been declared", Msg 137 "Must declare the scalar
// variable"). The extended-property procedures take only their own parameters, each once.
function tsqlBatch(statements) {
    const failures = [];
    const declared = new Map();
    const use = (s, expression) => {
        for (const v of variablesIn(expression)) {
            if (!declared.has(keyOf(v))) failures.push(fail(s, `Msg 137: the variable ${v} is not declared before this statement`));
        }
    };
    for (const s of statements) {
        if (s.ast.Declare) {
            for (const d of s.ast.Declare.stmts) {
                use(s, d.assignment);
                for (const n of d.names) {
                    const earlier = declared.get(keyOf(n.value));
                    if (earlier) failures.push(fail(s, `Msg 134: the variable ${n.value} is already declared in line ${earlier}`));
                    else declared.set(keyOf(n.value), s.line);
                }
            }
        } else if (s.ast.Execute) {
            const { procedure, known, parameters } = parametersOf(s.ast.Execute);
            const seen = new Set();
            for (const p of parameters) {
                if (p.problem) {
                    failures.push(fail(s, p.problem));
                    continue;
                }
                const [name, expression] = p;
                if (known && !known.includes(name)) failures.push(fail(s, `${procedure} has no parameter ${name}`));
                if (seen.has(name)) failures.push(fail(s, `the parameter ${name} is given twice`));
                if (!isConstantOrVariable(expression)) {
                    failures.push(fail(s, `Msg 102: the parameter ${name} is an expression, and EXEC takes only constants and variables; set a variable first`));
                }
                seen.add(name);
                use(s, expression);
            }
        }
    }
    return failures;
}

// Forms that the parser reads in every dialect but that this database does not have; the ones
// a script written for another database would bring along.
const operations = (ast) => ast.AlterTable?.operations ?? [];
const foreignForms = {
    oracle: [
        [(ast) => operations(ast).some((op) => op.AlterColumn), 'Oracle has no ALTER COLUMN; it changes a column with MODIFY'],
        [(ast) => operations(ast).some((op) => op.AddColumn?.column_keyword), 'Oracle writes ADD without COLUMN'],
        [(ast) => ast.Drop?.cascade, 'Oracle drops a table with CASCADE CONSTRAINTS, not CASCADE'],
    ],
    snowflake: [
        [(ast) => operations(ast).some((op) => op.ModifyColumn), 'Snowflake changes a column with ALTER COLUMN ... SET DATA TYPE, SET NOT NULL or DROP NOT NULL'],
        // Oracle and PostgreSQL keep no empty comment; Snowflake keeps it.
        [(ast) => ast.Comment?.comment === '', "Snowflake keeps '' as the comment; ALTER TABLE ... UNSET COMMENT removes one"],
    ],
    sqlserver: [
        [(ast) => operations(ast).some((op) => op.AddColumn?.column_keyword), 'T-SQL writes ADD without COLUMN'],
        [(ast) => operations(ast).some((op) => op.ModifyColumn), 'T-SQL has no MODIFY; it changes a column with ALTER COLUMN c type [NOT] NULL'],
        [(ast) => ast.Drop?.cascade, 'T-SQL has no DROP TABLE ... CASCADE'],
        // T-SQL lists columns after one ADD or DROP COLUMN; the parser reads only the repeated
        // keyword, which T-SQL refuses.
        [(ast) => operations(ast).length > 1, 'T-SQL takes one ADD or DROP per ALTER TABLE here; write one statement per change'],
    ],
};
const foreignFormsOf = (dialect) => (statements) => statements.flatMap((s) =>
    foreignForms[dialect].filter(([found]) => found(s.ast)).map(([, message]) => fail(s, message)));

const rules = {
    all: [uniqueNames],
    oracle: [noRepeatedIndex, foreignFormsOf('oracle')],
    snowflake: [noIndex, foreignFormsOf('snowflake')],
    sqlserver: [tsqlBatch, foreignFormsOf('sqlserver')],
};

// ---- comments as the database stores them ----------------------------------------------------

// T-SQL drops a backslash that stands right before a line break in a literal, with the break.
const tsqlLiteral = (text) => text.replace(/\\(\r\n|\n)/g, '');

function evaluate(expression, variables) {
    const value = expression.Value?.value ?? expression.Value;
    if (value && (value.NationalStringLiteral !== undefined || value.SingleQuotedString !== undefined)) {
        return tsqlLiteral(value.NationalStringLiteral ?? value.SingleQuotedString);
    }
    if (expression.BinaryOp?.op === 'Plus') {
        return evaluate(expression.BinaryOp.left, variables) + evaluate(expression.BinaryOp.right, variables);
    }
    const call = expression.Function;
    const callName = call && nameOf(call.name).toUpperCase();
    if (callName === 'NCHAR' || callName === 'CHAR') {
        const arg = call.args.List.args[0].Unnamed.Expr;
        return String.fromCodePoint(Number((arg.Value?.value ?? arg.Value).Number[0]));
    }
    const variable = expression.Identifier?.value;
    if (variable && variables.has(keyOf(variable))) return variables.get(keyOf(variable));
    throw new Error(`cannot work out the value of ${JSON.stringify(expression)}`);
}

// The table and column comments that the parsed statements leave in the database, in order:
// [{ table, column (null for the table's), value (null when removed) }].
export function commentsOf(statements, dialect) {
    const out = [];
    const variables = new Map();
    for (const { ast } of statements) {
        if (ast.Comment && ['Table', 'Column'].includes(ast.Comment.object_type)) {
            const parts = ast.Comment.object_name.map((p) => (p.Identifier ?? p).value);
            const column = ast.Comment.object_type === 'Column' ? parts.pop() : null;
            out.push({ table: parts.join('.'), column, value: ast.Comment.comment ?? null });
        } else if (dialect === 'sqlserver' && ast.Declare) {
            for (const d of ast.Declare.stmts) {
                const assigned = d.assignment?.MsSqlAssignment;
                if (!assigned) continue;
                let value;
                try {
                    value = evaluate(assigned, variables);
                } catch {
                    continue;  // not text, such as SCHEMA_NAME()
                }
                for (const n of d.names) variables.set(keyOf(n.value), value);
            }
        } else if (dialect === 'sqlserver' && ast.Execute) {
            const { procedure, parameters } = parametersOf(ast.Execute);
            if (!(procedure in propertyProcedures)) continue;
            const p = Object.fromEntries(parameters.filter(Array.isArray));
            const valueOf = (name) => {
                if (!p[name]) throw new Error(`${procedure} is called without ${name}`);
                return evaluate(p[name], variables);
            };
            if (valueOf('@name') !== 'MS_Description') continue;
            out.push({
                table: valueOf('@level1name'),
                column: p['@level2name'] ? valueOf('@level2name') : null,
                value: procedure === 'sp_dropextendedproperty' ? null : valueOf('@value'),
            });
        }
    }
    return out;
}

// ---- command line ----------------------------------------------------------------------------

export function formatFailure(file, f) {
    const statement = f.statement.split('\n').map((l) => `    ${l}`).join('\n');
    return `${file}:${f.line}: ${f.message}\n${statement}`;
}

const usage = 'usage: node check.mjs --dialect KEY FILE... [--dialect KEY FILE...]';

function main(args) {
    if (args.length === 0) {
        console.error(usage);
        return 2;
    }
    let dialect = null;
    let scripts = 0;
    let failed = 0;
    for (let i = 0; i < args.length; i++) {
        if (args[i] === '--dialect') {
            dialect = args[++i];
            if (!(dialect in parserDialects)) {
                console.error(`Unknown dialect "${dialect}"; use one of ${Object.keys(parserDialects).join(', ')}`);
                return 2;
            }
            continue;
        }
        if (!dialect) {
            console.error(usage);
            return 2;
        }
        const { failures } = checkScript(fs.readFileSync(args[i], 'utf8'), dialect);
        scripts++;
        if (failures.length) failed++;
        for (const f of failures) console.log(formatFailure(args[i], f));
    }
    console.log(failed ? `${failed} of ${scripts} scripts failed the check` : `${scripts} scripts passed the check`);
    return failed ? 1 : 0;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === fs.realpathSync(process.argv[1])) {
    process.exitCode = main(process.argv.slice(2));
}
