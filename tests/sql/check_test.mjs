// The check's own test: the statement forms that morvane writes or will write pass in their dialect,
// and the faults that the databases refuse are caught, COMMENT ON in T-SQL first of all.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { checkScript, commentsOf, parserDialects } from './check.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const dialects = Object.keys(parserDialects);
const except = (...some) => dialects.filter((d) => !some.includes(d));

function failuresOf(sql, dialect) {
    return checkScript(sql, dialect).failures.map((f) => `${f.line}: ${f.message}`);
}

const tables = `-- Project shop, 2 tables
CREATE TABLE CUSTOMER (
    ID BIGINT NOT NULL,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (ID)
);
CREATE TABLE ORDER_LINE (
    ORDER_ID BIGINT NOT NULL,
    LINE_NO INTEGER NOT NULL,
    CUSTOMER_ID BIGINT,
    CONSTRAINT PK_ORDER_LINE PRIMARY KEY (ORDER_ID, LINE_NO),
    CONSTRAINT FK_ORDER_LINE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID)
);
`;

// Statements that must pass, each in the dialects listed.
const accepted = [
    [dialects, tables],
    [dialects, 'ALTER TABLE ORDER_LINE ADD CONSTRAINT FK_ORDER_LINE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID);'],
    [dialects, 'ALTER TABLE ORDER_LINE DROP CONSTRAINT FK_ORDER_LINE_CUSTOMER;\nDROP TABLE ORDER_LINE;'],
    [dialects, 'ALTER TABLE T ADD NOTE_TEXT VARCHAR(255);\nALTER TABLE T DROP COLUMN NOTE_TEXT;'],
    [except('snowflake'), `${tables}CREATE INDEX IX_ORDER_LINE_CUSTOMER ON ORDER_LINE(CUSTOMER_ID);
CREATE INDEX IX_ORDER_LINE_ORDER ON ORDER_LINE(ORDER_ID);`],
    [['oracle', 'postgres'], 'DROP INDEX IX_ORDER_LINE_CUSTOMER;'],
    [['sqlserver'], 'DROP INDEX IX_ORDER_LINE_CUSTOMER ON ORDER_LINE;'],
    [except('sqlserver'), `COMMENT ON TABLE CUSTOMER IS 'A customer''s record; one "row" each';
COMMENT ON COLUMN CUSTOMER.ID IS 'Zwei
Zeilen: Größe, 日本語 🙂 -- no comment /* nor this */';`],
    [['oracle', 'postgres'], "COMMENT ON COLUMN CUSTOMER.ID IS 'C:\\new\\ ends in \\';"],
    [['snowflake'], "COMMENT ON COLUMN CUSTOMER.ID IS 'C:\\\\new\\\\ ends in \\\\';"],
    [['oracle'], 'CREATE TABLE T (A NUMBER NOT NULL, B VARCHAR2(255), C NUMBER(1));'],
    [['oracle'], 'ALTER TABLE T MODIFY A NUMBER NOT NULL;\nALTER TABLE T MODIFY (B VARCHAR2(300), C NULL);'],
    [['oracle'], 'CREATE TABLE T (A INTERVAL DAY(0) TO SECOND(6) NOT NULL, B INTERVAL DAY TO SECOND);\nALTER TABLE T MODIFY A INTERVAL DAY(9) TO SECOND(9);'],
    [['snowflake'], 'CREATE TABLE T (A NUMBER, B VARCHAR(255), C BOOLEAN, D INTEGER, E DATE, F TIMESTAMP_NTZ);'],
    [['snowflake', 'postgres'], 'ALTER TABLE T ALTER COLUMN A SET DATA TYPE BIGINT;\nALTER TABLE T ALTER COLUMN A SET NOT NULL;\nALTER TABLE T ALTER COLUMN A DROP NOT NULL;'],
    [['postgres'], 'CREATE TABLE T (A BIGINT, B TEXT, C BOOLEAN, D INTEGER, E DATE, F TIMESTAMP);\nALTER TABLE T ALTER COLUMN A TYPE INTEGER;'],
    [['sqlserver'], 'CREATE TABLE T (A BIGINT, B VARCHAR(255), C BIT, D INT, E DATE, F DATETIME2, G NVARCHAR(MAX));'],
    [['sqlserver'], 'ALTER TABLE T ALTER COLUMN A VARCHAR(300) NOT NULL;\nALTER TABLE T ALTER COLUMN B NVARCHAR(MAX) COLLATE Latin1_General_CI_AS NULL;'],
    [['sqlserver'], `DECLARE @schema sysname = SCHEMA_NAME();
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'It''s Größe', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'ends in \\', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER', @level2type = N'COLUMN', @level2name = N'ID';
EXEC sys.sp_updateextendedproperty @name = N'MS_Description', @value = N'x', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER';
EXEC sys.sp_dropextendedproperty @name = N'MS_Description', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER', @level2type = N'COLUMN', @level2name = N'ID';`],
    [dialects, '-- Only a header: nothing differs.\n'],
    // What a migration writes to change a column and to remove a comment.
    [['postgres'], 'ALTER TABLE T ALTER COLUMN A TYPE INTEGER USING CAST(A AS INTEGER);'],
    [['oracle'], 'ALTER TABLE T MODIFY A NUMBER;\nALTER TABLE T MODIFY A NULL;\nALTER TABLE T MODIFY A NUMBER(1) NOT NULL;'],
    [except('sqlserver'), 'ALTER TABLE T RENAME COLUMN A TO MORVANE_OLD;\nUPDATE T SET A = CAST(MORVANE_OLD AS INTEGER);'],
    [['oracle', 'postgres'], "COMMENT ON TABLE T IS '';\nCOMMENT ON COLUMN T.A IS '';"],
    [['snowflake'], 'ALTER TABLE T UNSET COMMENT;\nALTER TABLE T ALTER COLUMN A UNSET COMMENT;'],
];

// Scripts that a database refuses, with the failure the check must report for each.
const rejected = [
    ['sqlserver', `${tables}COMMENT ON TABLE CUSTOMER IS 'x';`,
        ['13: sql parser error: Expected: an SQL statement, found: COMMENT at Line: 13, Column: 1']],
    ['snowflake', "COMMENT ON TABLE CUSTOMER IS 'ends in \\';\nCOMMENT ON COLUMN CUSTOMER.ID IS 'x';",
        ['1: Unterminated string literal at Line: 2, Column: 36']],
    ['snowflake', `${tables}CREATE INDEX IX_ORDER_LINE_CUSTOMER ON ORDER_LINE(CUSTOMER_ID);`,
        ['13: Snowflake creates indexes only on hybrid tables, and this script creates standard tables']],
    ['oracle', `${tables}CREATE INDEX IX_CUSTOMER ON CUSTOMER(ID);
CREATE INDEX IX_ORDER_LINE_KEY ON ORDER_LINE(ORDER_ID, LINE_NO);
CREATE INDEX IX_A ON ORDER_LINE(CUSTOMER_ID);
CREATE INDEX IX_B ON ORDER_LINE(CUSTOMER_ID);`, [
        '13: ORA-01408: the columns (ID) of CUSTOMER are already indexed by the primary key PK_CUSTOMER in line 2',
        '14: ORA-01408: the columns (ORDER_ID, LINE_NO) of ORDER_LINE are already indexed by the primary key PK_ORDER_LINE in line 6',
        '16: ORA-01408: the columns (CUSTOMER_ID) of ORDER_LINE are already indexed by the index IX_A in line 15',
    ]],
    ['postgres', `${tables}ALTER TABLE ORDER_LINE ADD CONSTRAINT FK_ORDER_LINE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID);
CREATE INDEX PK_CUSTOMER ON ORDER_LINE(CUSTOMER_ID);
CREATE TABLE CUSTOMER (ID BIGINT);`, [
        '13: the name FK_ORDER_LINE_CUSTOMER is already used by the constraint in line 6',
        '14: the name PK_CUSTOMER is already used by the primary key in line 2',
        '15: the name CUSTOMER is already used by the table in line 2',
    ]],
    ['oracle', 'CREATE TABLE A (ID NUMBER)\nCREATE TABLE B (ID NUMBER);',
        ['1: sql parser error: Expected: end of statement, found: CREATE at Line: 2, Column: 1']],
    ['sqlserver', `EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'x', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1nam = N'T';
DECLARE @schema sysname = SCHEMA_NAME();
DECLARE @schema sysname = SCHEMA_NAME();
EXEC sys.sp_dropextendedproperty @name = N'MS_Description', N'SCHEMA';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'a' + NCHAR(10), @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'T';`, [
        '1: Msg 137: the variable @schema is not declared before this statement',
        '1: sp_addextendedproperty has no parameter @level1nam',
        '3: Msg 134: the variable @schema is already declared in line 2',
        '4: a parameter without a name follows a named one (Msg 119)',
        '5: Msg 102: the parameter @value is an expression, and EXEC takes only constants and variables; set a variable first',
    ]],
    ['sqlserver', 'ALTER TABLE T ALTER COLUMN A DROP NOT NULL;\nALTER TABLE T ALTER COLUMN A BIGINT DEFAULT 0;\nALTER TABLE T ALTER COLUMN A TYPE BIGINT;\nALTER TABLE T ALTER COLUMN A INT, ALTER COLUMN B SET NOT NULL;', [
        '1: DROP is not a type: T-SQL writes ALTER COLUMN c type [NOT] NULL (checked as: ALTER TABLE T ADD A DROP NOT NULL)',
        '2: ALTER COLUMN takes a type, COLLATE and NULL or NOT NULL, not Default (checked as: ALTER TABLE T ADD A BIGINT DEFAULT 0)',
        '3: sql parser error: Expected: end of statement, found: BIGINT at Line: 3, Column: 26 (checked as: ALTER TABLE T ADD A TYPE BIGINT)',
        '4: T-SQL changes one column per ALTER COLUMN statement (checked as: ALTER TABLE T ADD A INT, ALTER COLUMN B SET NOT NULL)',
    ]],
    ['oracle', 'ALTER TABLE T ALTER COLUMN A SET NOT NULL;\nALTER TABLE T ADD COLUMN B NUMBER;\nDROP TABLE T CASCADE;', [
        '1: Oracle has no ALTER COLUMN; it changes a column with MODIFY',
        '2: Oracle writes ADD without COLUMN',
        '3: Oracle drops a table with CASCADE CONSTRAINTS, not CASCADE',
    ]],
    ['oracle', 'CREATE TABLE T (A INTERVAL DAY(0) TO SECOND(10));\nCREATE TABLE U (A INTERVAL DAY(0) TO MINUTE);', [
        '1: INTERVAL DAY(0) TO SECOND(10): the precisions are 0 to 9',
        '2: sql parser error: Expected: \',\' or \')\' after column definition, found: DAY at Line: 2, Column: 28',
    ]],
    ['snowflake', 'ALTER TABLE T MODIFY A NUMBER NOT NULL;', [
        '1: Snowflake changes a column with ALTER COLUMN ... SET DATA TYPE, SET NOT NULL or DROP NOT NULL',
    ]],
    ['snowflake', "COMMENT ON TABLE T IS '';\nCOMMENT ON COLUMN T.A IS '';\nALTER TABLE T UNSET COMMENTS;", [
        "1: Snowflake keeps '' as the comment; ALTER TABLE ... UNSET COMMENT removes one",
        "2: Snowflake keeps '' as the comment; ALTER TABLE ... UNSET COMMENT removes one",
        '3: sql parser error: Expected: ADD, RENAME, PARTITION, SWAP, DROP, REPLICA IDENTITY, SET, or SET TBLPROPERTIES after ALTER TABLE, found: UNSET at Line: 3, Column: 15',
    ]],
    ['sqlserver', 'ALTER TABLE T ADD COLUMN B INT;\nALTER TABLE T MODIFY B BIGINT;\nDROP TABLE T CASCADE;\nALTER TABLE T DROP COLUMN A, DROP COLUMN B;', [
        '1: T-SQL writes ADD without COLUMN',
        '2: T-SQL has no MODIFY; it changes a column with ALTER COLUMN c type [NOT] NULL',
        '3: T-SQL has no DROP TABLE ... CASCADE',
        '4: T-SQL takes one ADD or DROP per ALTER TABLE here; write one statement per change',
    ]],
    ['oracle', 'ALTER TABLE T MODIFY (A NUMBER NOT NULL,);', [
        '1: sql parser error: Expected: identifier, found: EOF (checked as: ALTER TABLE T MODIFY A NUMBER NOT NULL, MODIFY )',
    ]],
];

describe('the check', () => {
    for (const [some, sql] of accepted) {
        for (const dialect of some) {
            test(`${dialect} accepts ${sql.split('\n')[0].slice(0, 60)}`, () => {
                assert.deepEqual(failuresOf(sql, dialect), []);
            });
        }
    }

    for (const [dialect, sql, want] of rejected) {
        test(`${dialect} refuses ${sql.split('\n').at(-1).slice(0, 60)}`, () => {
            assert.deepEqual(failuresOf(sql, dialect), want);
        });
    }

    test('reads comments as each database stores them', () => {
        const cases = [
            ['snowflake', "COMMENT ON TABLE T IS 'C:\\\\new it''s \\\\';", [{ table: 'T', column: null, value: "C:\\new it's \\" }]],
            ['oracle', "COMMENT ON COLUMN T.C IS 'C:\\new';", [{ table: 'T', column: 'C', value: 'C:\\new' }]],
            ['postgres', "COMMENT ON COLUMN T.C IS NULL;", [{ table: 'T', column: 'C', value: null }]],
            ['snowflake', 'ALTER TABLE T UNSET COMMENT;\nALTER TABLE T ALTER COLUMN C UNSET COMMENT;', [
                { table: 'T', column: null, value: null },
                { table: 'T', column: 'C', value: null },
            ]],
            ['sqlserver', `DECLARE @schema sysname = SCHEMA_NAME();
DECLARE @text nvarchar(max) = N'ends in \\' + NCHAR(10) + N'next';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'a\\
b', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'T';
EXEC sys.sp_addextendedproperty N'MS_Description', @text, N'SCHEMA', @schema, N'TABLE', N'T', N'COLUMN', N'C';`, [
                { table: 'T', column: null, value: 'ab' },
                { table: 'T', column: 'C', value: 'ends in \\\nnext' },
            ]],
        ];
        for (const [dialect, sql, want] of cases) {
            const { failures, statements } = checkScript(sql, dialect);
            assert.deepEqual(failures, [], sql);
            assert.deepEqual(commentsOf(statements, dialect), want, sql);
        }
    });

    test('the command names the file, the line and the statement, and fails', () => {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-sql-check-'));
        try {
            const good = path.join(dir, 'good.sql');
            const bad = path.join(dir, 'bad.sql');
            fs.writeFileSync(good, tables);
            fs.writeFileSync(bad, `${tables}COMMENT ON COLUMN CUSTOMER.ID IS 'x';\n`);
            const run = (...args) => {
                const options = { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] };
                try {
                    return { status: 0, out: execFileSync(process.execPath, [path.join(here, 'check.mjs'), ...args], options) };
                } catch (e) {
                    return { status: e.status, out: e.stdout + e.stderr };
                }
            };
            assert.deepEqual(run('--dialect', 'oracle', good, bad, '--dialect', 'sqlserver', good), {
                status: 0, out: '3 scripts passed the check\n',
            });
            assert.deepEqual(run('--dialect', 'sqlserver', good, bad), {
                status: 1,
                out: `${bad}:13: sql parser error: Expected: an SQL statement, found: COMMENT at Line: 13, Column: 1\n` +
                    "    COMMENT ON COLUMN CUSTOMER.ID IS 'x'\n1 of 2 scripts failed the check\n",
            });
            assert.deepEqual(run('--dialect', 'mysql', good), {
                status: 2, out: 'Unknown dialect "mysql"; use one of oracle, snowflake, postgres, sqlserver\n',
            });
        } finally {
            fs.rmSync(dir, { recursive: true, force: true });
        }
    });
});
