-- The descriptions of literals/models/note.yaml as the catalog must hold them, in dollar quotes,
-- which take every character as it is; then each comment that differs, or none.
CREATE TEMPORARY TABLE want (relname name, attname name, description text);
INSERT INTO want VALUES
    ('note', '', $t$It's "quoted", C:\new\table and ends in a backslash \$t$),
    ('note', 'id', $t$line one\$t$ || chr(10) || $t$line two$t$ || chr(13) || chr(10) ||
                   $t$three\$t$ || chr(13) || chr(10) || $t$four$t$),
    ('note', 'body', $t$Ünïcødé 名前 — ’curly’ 😀, \\ two backslashes, \' and ''$t$),
    ('note', 'parent_id', $t$\$t$),
    ('note', 'tail', $t$ends in a line break$t$ || chr(10));

SELECT coalesce(w.relname, c.relname), coalesce(w.attname, a.attname, ''),
       w.description AS want, d.description AS got
FROM want w
FULL JOIN (pg_description d
           JOIN pg_class c ON c.oid = d.objoid AND d.classoid = 'pg_class'::regclass
           LEFT JOIN pg_attribute a ON a.attrelid = d.objoid AND a.attnum = d.objsubid)
    ON w.relname = c.relname AND w.attname = coalesce(a.attname, '')
WHERE w.description IS DISTINCT FROM d.description
  AND (c.relnamespace IS NULL OR c.relnamespace = 'public'::regnamespace);
