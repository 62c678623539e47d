-- kestavo: the grading window's exact rules as SQL functions.
\echo Use "CREATE EXTENSION kestavo" to load this file. \quit

-- The window's five texts; NULL where a request gives none.
CREATE TYPE @extschema@.result AS (
    percentage text,
    grade text,
    cgpa text,
    comment text,
    class text
);

-- A mark and a full mark as the window's boxes hold them, and the eleven
-- lowest percentages of A+ down to D where not the usual ones.
CREATE FUNCTION @extschema@.grade(mark text, full_mark text)
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_text'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION @extschema@.grade(mark text, full_mark text, thresholds text[])
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_text'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- numeric is read by its exact decimal text; NaN is no number.
CREATE FUNCTION @extschema@.grade(mark numeric, full_mark numeric)
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_numeric'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION @extschema@.grade(mark numeric, full_mark numeric, thresholds numeric[])
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_numeric'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The figures of kestavo-grade's summary of one mark column: the counts of
-- A+ down to F and of First Class down to No Class, the rows graded, with
-- no mark, excused and not graded, and the graded rows' shown percentages.
CREATE TYPE @extschema@.summary AS (
    grades bigint[],
    classes bigint[],
    graded bigint,
    no_mark bigint,
    excused bigint,
    not_graded bigint,
    lowest numeric,
    highest numeric,
    mean numeric,
    median numeric
);

CREATE FUNCTION @extschema@.summary_add(internal, text, text)
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_text'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.summary_add(internal, text, text, text[])
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_text'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.summary_add(internal, numeric, numeric)
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_numeric'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.summary_add(internal, numeric, numeric, numeric[])
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_numeric'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.summary_final(internal)
RETURNS @extschema@.summary AS 'MODULE_PATHNAME', 'kestavo_summary_final'
LANGUAGE C IMMUTABLE PARALLEL SAFE;

-- Rows as kestavo-grade reads cells: NULL, a blank, a text without a
-- number ("absent") and a date have no mark.
CREATE AGGREGATE @extschema@.summary(mark text, full_mark text) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);
CREATE AGGREGATE @extschema@.summary(mark text, full_mark text, thresholds text[]) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);
CREATE AGGREGATE @extschema@.summary(mark numeric, full_mark numeric) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);
CREATE AGGREGATE @extschema@.summary(mark numeric, full_mark numeric, thresholds numeric[]) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);

CREATE FUNCTION @extschema@.grade_letters()
RETURNS text[] AS 'MODULE_PATHNAME', 'kestavo_grade_letters'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.class_names()
RETURNS text[] AS 'MODULE_PATHNAME', 'kestavo_class_names'
LANGUAGE C IMMUTABLE PARALLEL SAFE;

-- A summary as the rows of kestavo-grade --summary-csv: kind, name, value.
CREATE FUNCTION @extschema@.figures(summary @extschema@.summary)
RETURNS TABLE (kind text, name text, value text)
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$
    SELECT f.kind, f.name, f.value FROM (
        SELECT 1 AS part, g.i AS place, 'grade' AS kind, g.name, summary.grades[g.i]::text AS value
        FROM unnest(@extschema@.grade_letters()) WITH ORDINALITY AS g(name, i)
        UNION ALL
        SELECT 2, c.i, 'class', c.name, summary.classes[c.i]::text
        FROM unnest(@extschema@.class_names()) WITH ORDINALITY AS c(name, i)
        UNION ALL
        SELECT 3, v.place, v.kind, v.name, v.value
        FROM (VALUES (1, 'rows', 'graded', summary.graded::text),
                     (2, 'rows', 'no mark', summary.no_mark::text),
                     (3, 'rows', 'excused', summary.excused::text),
                     (4, 'rows', 'not graded', summary.not_graded::text),
                     (5, 'percentage', 'lowest', summary.lowest::text),
                     (6, 'percentage', 'highest', summary.highest::text),
                     (7, 'percentage', 'mean', summary.mean::text),
                     (8, 'percentage', 'median', summary.median::text))
             AS v(place, kind, name, value)
    ) AS f
    ORDER BY f.part, f.place
$$;
