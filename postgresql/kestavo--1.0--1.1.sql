-- kestavo 1.1: scales of any shape, by a preset's name or a scale file's
-- text, with a rounding rule; and a summary's labels of its grades and classes.
\echo Use "ALTER EXTENSION kestavo UPDATE TO '1.1'" to load this file. \quit

-- A scale is a preset's name, as kestavo-grade --list-scales lists them, or
-- the text of a scale file as kestavo-grade --scale FILE reads it (its
-- "Rounding" row too); the rounding rule is one of --rounding's. The
-- result is kestavo.result: a scale's points stand in cgpa, and a column
-- the scale has not is NULL.
CREATE FUNCTION @extschema@.grade(mark text, full_mark text, scale text)
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_text_scale'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION @extschema@.grade(mark text, full_mark text, scale text, rounding text)
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_text_scale'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION @extschema@.grade(mark numeric, full_mark numeric, scale text)
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_numeric_scale'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION @extschema@.grade(mark numeric, full_mark numeric, scale text, rounding text)
RETURNS @extschema@.result
AS 'MODULE_PATHNAME', 'kestavo_grade_numeric_scale'
LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The labels of the counts: the scale's grades in cascade order, and its
-- classes in the order of their first grades (none for a scale without).
ALTER TYPE @extschema@.summary ADD ATTRIBUTE grade_labels text[], ADD ATTRIBUTE class_labels text[];

CREATE FUNCTION @extschema@.summary_add(internal, text, text, text)
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_text_scale'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.summary_add(internal, text, text, text, text)
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_text_scale'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.summary_add(internal, numeric, numeric, text)
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_numeric_scale'
LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION @extschema@.summary_add(internal, numeric, numeric, text, text)
RETURNS internal AS 'MODULE_PATHNAME', 'kestavo_summary_add_numeric_scale'
LANGUAGE C IMMUTABLE PARALLEL SAFE;

CREATE AGGREGATE @extschema@.summary(mark text, full_mark text, scale text) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);
CREATE AGGREGATE @extschema@.summary(mark text, full_mark text, scale text, rounding text) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);
CREATE AGGREGATE @extschema@.summary(mark numeric, full_mark numeric, scale text) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);
CREATE AGGREGATE @extschema@.summary(mark numeric, full_mark numeric, scale text, rounding text) (
    SFUNC = @extschema@.summary_add, STYPE = internal,
    FINALFUNC = @extschema@.summary_final, PARALLEL = SAFE
);

-- A summary as the rows of kestavo-grade --summary-csv, by its own labels.
CREATE OR REPLACE FUNCTION @extschema@.figures(summary @extschema@.summary)
RETURNS TABLE (kind text, name text, value text)
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$
    SELECT f.kind, f.name, f.value FROM (
        SELECT 1 AS part, g.i AS place, 'grade' AS kind, g.name, summary.grades[g.i]::text AS value
        FROM unnest(coalesce(summary.grade_labels, @extschema@.grade_letters()))
             WITH ORDINALITY AS g(name, i)
        UNION ALL
        SELECT 2, c.i, 'class', c.name, summary.classes[c.i]::text
        FROM unnest(coalesce(summary.class_labels, @extschema@.class_names()))
             WITH ORDINALITY AS c(name, i)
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
