-- The keys, checks, defaults and identities that the install script left in the public schema.
\echo == constraints: table|name|kind|columns|referenced table|referenced columns|on delete|definition
SELECT c.relname, k.conname, k.contype,
       (SELECT string_agg(a.attname, ',' ORDER BY u.n) FROM unnest(k.conkey) WITH ORDINALITY u(attnum, n)
        JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.attnum),
       coalesce(f.relname, ''),
       coalesce((SELECT string_agg(a.attname, ',' ORDER BY u.n) FROM unnest(k.confkey) WITH ORDINALITY u(attnum, n)
        JOIN pg_attribute a ON a.attrelid = k.confrelid AND a.attnum = u.attnum), ''),
       CASE WHEN k.contype = 'f' THEN k.confdeltype ELSE '' END,
       pg_get_constraintdef(k.oid)
FROM pg_constraint k
JOIN pg_class c ON c.oid = k.conrelid
LEFT JOIN pg_class f ON f.oid = k.confrelid
WHERE c.relnamespace = 'public'::regnamespace AND k.contype IN ('u', 'c', 'f')
ORDER BY c.relname, k.conname;

\echo == defaults: table|column|default
SELECT c.relname, a.attname, pg_get_expr(d.adbin, d.adrelid)
FROM pg_attrdef d
JOIN pg_class c ON c.oid = d.adrelid
JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum
WHERE c.relnamespace = 'public'::regnamespace
ORDER BY c.relname, a.attnum;

\echo == identities: table|column|identity
SELECT c.relname, a.attname, a.attidentity
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r' AND a.attidentity <> ''
ORDER BY c.relname, a.attnum;

\echo == indexes: table|name|definition
SELECT tablename, indexname, indexdef
FROM pg_indexes
WHERE schemaname = 'public'
ORDER BY tablename, indexname;
