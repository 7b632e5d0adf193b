-- Everything that the public schema holds, one section per kind of object, each row on one line
-- with the names that the database gave its objects; what import brings back and what it lists
-- as skipped both show here. An identity's own sequence is the column's, not a relation here.
\echo == relations: name|kind|partition of|partition bound
SELECT c.relname, c.relkind,
       coalesce((SELECT p.relname FROM pg_inherits i JOIN pg_class p ON p.oid = i.inhparent
                 WHERE i.inhrelid = c.oid), ''),
       coalesce(pg_get_expr(c.relpartbound, c.oid), '')
FROM pg_class c
WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
                  AND d.objid = c.oid AND c.relkind = 'S' AND d.deptype = 'i')
ORDER BY 1;

\echo == columns: table|column|type|not null|default|identity|generated
SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull,
       coalesce(pg_get_expr(d.adbin, d.adrelid), ''), a.attidentity, a.attgenerated
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p')
  AND a.attnum > 0 AND NOT a.attisdropped
ORDER BY 1, a.attnum;

\echo == constraints: table|name|definition
SELECT c.relname, k.conname, pg_get_constraintdef(k.oid)
FROM pg_constraint k
JOIN pg_class c ON c.oid = k.conrelid
WHERE c.relnamespace = 'public'::regnamespace
ORDER BY 1, 2;

\echo == indexes: table|name|definition
SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1, 2;

\echo == comments: table|column|comment
SELECT c.relname, coalesce(a.attname, ''), replace(d.description, E'\n', '\n')
FROM pg_description d
JOIN pg_class c ON c.oid = d.objoid
LEFT JOIN pg_attribute a ON a.attrelid = d.objoid AND a.attnum = d.objsubid
WHERE d.classoid = 'pg_class'::regclass AND c.relnamespace = 'public'::regnamespace
ORDER BY 1, d.objsubid;

\echo == types: name|kind|definition
SELECT t.typname, t.typtype,
       CASE t.typtype
           WHEN 'e' THEN (SELECT string_agg(e.enumlabel, ',' ORDER BY e.enumsortorder)
                          FROM pg_enum e WHERE e.enumtypid = t.oid)
           ELSE format_type(t.typbasetype, t.typtypmod) END
FROM pg_type t
WHERE t.typnamespace = 'public'::regnamespace AND t.typtype IN ('e', 'd')
ORDER BY 1;

\echo == functions: name
SELECT p.proname FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace ORDER BY 1;

\echo == triggers: table|name
SELECT c.relname, g.tgname FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid
WHERE c.relnamespace = 'public'::regnamespace AND NOT g.tgisinternal AND g.tgparentid = 0
ORDER BY 1, 2;
