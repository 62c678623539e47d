/*
 * kestavo: the window's exact grading as PostgreSQL functions. A mark and
 * a full mark, as text or numeric, give the window's five texts; numeric
 * is passed by its exact decimal text, never through a double. The engine
 * is called through engine_bridge.h, which never throws and never raises.
 */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "funcapi.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/numeric.h"

#include "engine_bridge.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(kestavo_grade_text);
PG_FUNCTION_INFO_V1(kestavo_grade_numeric);
PG_FUNCTION_INFO_V1(kestavo_grade_text_scale);
PG_FUNCTION_INFO_V1(kestavo_grade_numeric_scale);
PG_FUNCTION_INFO_V1(kestavo_summary_add_text);
PG_FUNCTION_INFO_V1(kestavo_summary_add_numeric);
PG_FUNCTION_INFO_V1(kestavo_summary_add_text_scale);
PG_FUNCTION_INFO_V1(kestavo_summary_add_numeric_scale);
PG_FUNCTION_INFO_V1(kestavo_summary_final);
PG_FUNCTION_INFO_V1(kestavo_grade_letters);
PG_FUNCTION_INFO_V1(kestavo_class_names);

/* Beyond the double range either way, as the engine reads it. */
static const char kBeyondRange[] = "1e99999";
static const char kBeyondRangeBelow[] = "-1e99999";

static void OutOfMemory(void) {
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory while grading")));
}

/*
 * A numeric's exact decimal text, palloc'd; false for NaN, which is no
 * number. An infinity is a number beyond the double range.
 */
static bool NumericText(Datum value, KestavoText* text) {
    Numeric number = DatumGetNumeric(value);
    char* written;

    if (numeric_is_nan(number)) return false;
    written = DatumGetCString(DirectFunctionCall1(numeric_out, value));
    if (numeric_is_inf(number))
        written = pstrdup(written[0] == '-' ? kBeyondRangeBelow : kBeyondRange);
    text->data = written;
    text->size = strlen(written);
    return true;
}

static KestavoText TextOfDatum(Datum value) {
    text* t = DatumGetTextPP(value);
    KestavoText result;

    result.data = VARDATA_ANY(t);
    result.size = VARSIZE_ANY_EXHDR(t);
    return result;
}

/*
 * The texts of a scale and its rounding rule (the arguments from `argument`
 * on, a rule only where the call has one) as one run of bytes, palloc'd in
 * `context`: each text after its size, so that two calls give the same
 * bytes exactly when they give the same texts.
 */
typedef struct ScaleKey {
    char* bytes;
    Size size;
} ScaleKey;

static void AppendText(char** at, KestavoText text) {
    memcpy(*at, &text.size, sizeof text.size);
    *at += sizeof text.size;
    memcpy(*at, text.data, text.size);
    *at += text.size;
}

static ScaleKey ScaleKeyOf(FunctionCallInfo fcinfo, int argument, MemoryContext context) {
    KestavoText texts[2];
    int count = PG_NARGS() - argument;
    ScaleKey key = {NULL, 0};
    char* at;

    for (int i = 0; i < count; ++i) {
        texts[i] = TextOfDatum(PG_GETARG_DATUM(argument + i));
        key.size += sizeof texts[i].size + texts[i].size;
    }
    key.bytes = at = MemoryContextAlloc(context, key.size);
    for (int i = 0; i < count; ++i) AppendText(&at, texts[i]);
    return key;
}

static bool SameKey(const char* bytes, Size size, const ScaleKey* key) {
    return bytes != NULL && size == key->size && memcmp(bytes, key->bytes, size) == 0;
}

/*
 * The scale of a preset's name or a scale file's text, with a rounding
 * rule's text where the call has one; a bad text is an error in
 * kestavo-grade's words.
 */
static KestavoScale* ReadScale(FunctionCallInfo fcinfo, int argument) {
    KestavoText scaleText = TextOfDatum(PG_GETARG_DATUM(argument));
    KestavoText rounding;
    KestavoScale* read = NULL;
    char message[KESTAVO_MESSAGE];

    if (PG_NARGS() > argument + 1) rounding = TextOfDatum(PG_GETARG_DATUM(argument + 1));
    switch (kestavo_scale_read(scaleText, PG_NARGS() > argument + 1 ? &rounding : NULL, &read,
                               message)) {
        case KESTAVO_READ_DONE:
            break;
        case KESTAVO_READ_FAILED:
            ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", message)));
            break;
        case KESTAVO_READ_NO_MEMORY:
            OutOfMemory();
            break;
    }
    return read;
}

/*
 * The eleven thresholds of an array, A+ down to D, as texts; an array of
 * another shape or with a NULL, or a numeric NaN, is an error.
 */
static void ThresholdTexts(ArrayType* array, Oid elementType,
                           KestavoText texts[KESTAVO_THRESHOLDS]) {
    int16 width;
    bool byValue;
    char align;
    Datum* values;
    bool* nulls;
    int count;

    if (ARR_NDIM(array) != 1 ||
        ArrayGetNItems(ARR_NDIM(array), ARR_DIMS(array)) != KESTAVO_THRESHOLDS)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("a scale needs %d thresholds, A+ down to D", KESTAVO_THRESHOLDS)));
    get_typlenbyvalalign(elementType, &width, &byValue, &align);
    deconstruct_array(array, elementType, width, byValue, align, &values, &nulls, &count);
    for (int row = 0; row < count; ++row) {
        if (nulls[row])
            ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                            errmsg("threshold %d of the scale is NULL", row + 1)));
        if (elementType == NUMERICOID) {
            if (!NumericText(values[row], &texts[row]))
                ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                                errmsg("threshold %d of the scale is NaN", row + 1)));
        } else
            texts[row] = TextOfDatum(values[row]);
    }
}

/*
 * What a call site keeps between rows: the result's row type, and the
 * scale it read last with the bytes it was read from: the thresholds'
 * array, or the scale's texts (ScaleKey).
 */
typedef struct CallSite {
    TupleDesc resultType;
    KestavoScale* scale;
    char* thresholdBytes;
    Size thresholdSize;
    MemoryContextCallback freeScale;
} CallSite;

static void FreeScale(void* arg) {
    CallSite* site = (CallSite*)arg;

    kestavo_scale_free(site->scale);
    site->scale = NULL;
}

static CallSite* CallSiteOf(FunctionCallInfo fcinfo) {
    CallSite* site = (CallSite*)fcinfo->flinfo->fn_extra;
    MemoryContext old;
    TupleDesc described;

    if (site != NULL) return site;
    old = MemoryContextSwitchTo(fcinfo->flinfo->fn_mcxt);
    site = (CallSite*)palloc0(sizeof(CallSite));
    if (get_call_result_type(fcinfo, NULL, &described) != TYPEFUNC_COMPOSITE)
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                        errmsg("kestavo.grade must return kestavo.result")));
    site->resultType = BlessTupleDesc(CreateTupleDescCopy(described));
    site->freeScale.func = FreeScale;
    site->freeScale.arg = site;
    MemoryContextRegisterResetCallback(fcinfo->flinfo->fn_mcxt, &site->freeScale);
    MemoryContextSwitchTo(old);
    fcinfo->flinfo->fn_extra = site;
    return site;
}

/* The scale of the call's thresholds, read again only where they change. */
static const KestavoScale* ScaleOf(FunctionCallInfo fcinfo, CallSite* site, int argument,
                                   Oid elementType) {
    ArrayType* array;
    KestavoText texts[KESTAVO_THRESHOLDS];
    KestavoScale* scale;

    if (PG_NARGS() <= argument) {
        const KestavoScale* usual = kestavo_usual_scale();

        if (usual == NULL) OutOfMemory();
        return usual;
    }
    array = PG_GETARG_ARRAYTYPE_P(argument);
    if (site->scale != NULL && site->thresholdSize == VARSIZE(array) &&
        memcmp(site->thresholdBytes, array, VARSIZE(array)) == 0)
        return site->scale;
    ThresholdTexts(array, elementType, texts);
    scale = kestavo_scale_new(texts);
    if (scale == NULL) OutOfMemory();
    kestavo_scale_free(site->scale);
    site->scale = scale;
    if (site->thresholdBytes != NULL) pfree(site->thresholdBytes);
    site->thresholdBytes = MemoryContextAlloc(fcinfo->flinfo->fn_mcxt, VARSIZE(array));
    memcpy(site->thresholdBytes, array, VARSIZE(array));
    site->thresholdSize = VARSIZE(array);
    return scale;
}

static void SetText(Datum* values, bool* nulls, int field, const char* data, size_t size) {
    nulls[field] = size == 0;
    if (size > 0) values[field] = PointerGetDatum(cstring_to_text_with_len(data, (int)size));
}

/* The five texts, NULL where the engine gives none. */
static Datum ResultRow(CallSite* site, const KestavoResult* result) {
    Datum values[5] = {0};
    bool nulls[5] = {true, true, true, true, true};

    SetText(values, nulls, 0, result->percentage, result->percentageSize);
    if (result->graded) {
        SetText(values, nulls, 1, result->grade.data, result->grade.size);
        SetText(values, nulls, 2, result->cgpa.data, result->cgpa.size);
        SetText(values, nulls, 3, result->comment.data, result->comment.size);
        SetText(values, nulls, 4, result->klass.data, result->klass.size);
    }
    return HeapTupleGetDatum(heap_form_tuple(site->resultType, values, nulls));
}

static Datum Graded(FunctionCallInfo fcinfo, CallSite* site, const KestavoScale* scale,
                    KestavoText mark, KestavoText fullMark) {
    KestavoResult result;

    if (!kestavo_grade(scale, mark, fullMark, &result)) OutOfMemory();
    return ResultRow(site, &result);
}

/*
 * The scale of the call's scale text and rounding rule (from `argument`
 * on), read again only where they change: once per call site of a query.
 */
static const KestavoScale* ScaleOfText(FunctionCallInfo fcinfo, CallSite* site, int argument) {
    ScaleKey key = ScaleKeyOf(fcinfo, argument, CurrentMemoryContext);
    KestavoScale* scale;

    if (site->scale != NULL && SameKey(site->thresholdBytes, site->thresholdSize, &key)) {
        pfree(key.bytes);
        return site->scale;
    }
    pfree(key.bytes);
    scale = ReadScale(fcinfo, argument);
    kestavo_scale_free(site->scale);
    site->scale = scale;
    if (site->thresholdBytes != NULL) pfree(site->thresholdBytes);
    key = ScaleKeyOf(fcinfo, argument, fcinfo->flinfo->fn_mcxt);
    site->thresholdBytes = key.bytes;
    site->thresholdSize = key.size;
    return scale;
}

/* kestavo.grade(mark text, full_mark text [, thresholds text[]]) */
Datum kestavo_grade_text(PG_FUNCTION_ARGS) {
    CallSite* site = CallSiteOf(fcinfo);
    const KestavoScale* scale = ScaleOf(fcinfo, site, 2, TEXTOID);

    return Graded(fcinfo, site, scale, TextOfDatum(PG_GETARG_DATUM(0)),
                  TextOfDatum(PG_GETARG_DATUM(1)));
}

/* kestavo.grade(mark text, full_mark text, scale text [, rounding text]) */
Datum kestavo_grade_text_scale(PG_FUNCTION_ARGS) {
    CallSite* site = CallSiteOf(fcinfo);
    const KestavoScale* scale = ScaleOfText(fcinfo, site, 2);

    return Graded(fcinfo, site, scale, TextOfDatum(PG_GETARG_DATUM(0)),
                  TextOfDatum(PG_GETARG_DATUM(1)));
}

static Datum GradedNumeric(FunctionCallInfo fcinfo, CallSite* site, const KestavoScale* scale) {
    KestavoText mark;
    KestavoText fullMark;
    KestavoResult none;

    /* NaN is no number: a request without a grade or a percentage. */
    if (!NumericText(PG_GETARG_DATUM(0), &mark) || !NumericText(PG_GETARG_DATUM(1), &fullMark)) {
        memset(&none, 0, sizeof none);
        return ResultRow(site, &none);
    }
    return Graded(fcinfo, site, scale, mark, fullMark);
}

/* kestavo.grade(mark numeric, full_mark numeric [, thresholds numeric[]]) */
Datum kestavo_grade_numeric(PG_FUNCTION_ARGS) {
    CallSite* site = CallSiteOf(fcinfo);

    return GradedNumeric(fcinfo, site, ScaleOf(fcinfo, site, 2, NUMERICOID));
}

/* kestavo.grade(mark numeric, full_mark numeric, scale text [, rounding text]) */
Datum kestavo_grade_numeric_scale(PG_FUNCTION_ARGS) {
    CallSite* site = CallSiteOf(fcinfo);

    return GradedNumeric(fcinfo, site, ScaleOfText(fcinfo, site, 2));
}

/*
 * kestavo.summary(mark, full_mark [, thresholds]): one mark column as
 * kestavo-grade --summary-csv counts it. Its state lives in the
 * aggregate's memory and is freed with it.
 */
typedef struct SummaryState {
    KestavoSummary* summary;
    char* thresholdBytes;
    Size thresholdSize;
    MemoryContextCallback freeSummary;
} SummaryState;

static void FreeSummary(void* arg) {
    SummaryState* state = (SummaryState*)arg;

    kestavo_summary_free(state->summary);
    state->summary = NULL;
}

/* A new state, of the usual scale where `summary` is NULL. */
static SummaryState* NewSummaryState(MemoryContext aggregate, KestavoSummary* summary) {
    SummaryState* state = (SummaryState*)MemoryContextAllocZero(aggregate, sizeof(SummaryState));

    state->summary = summary;
    if (state->summary == NULL) OutOfMemory();
    state->freeSummary.func = FreeSummary;
    state->freeSummary.arg = state;
    MemoryContextRegisterResetCallback(aggregate, &state->freeSummary);
    return state;
}

static void OneScale(void) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("the rows of one summary are graded with one scale")));
}

/* The state of a summary by a scale's text and perhaps a rounding rule's. */
static SummaryState* SummaryStateOfScale(FunctionCallInfo fcinfo) {
    MemoryContext aggregate;
    SummaryState* state;
    ScaleKey key;
    KestavoScale* scale;

    if (!AggCheckCallContext(fcinfo, &aggregate))
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                        errmsg("kestavo.summary is an aggregate")));
    for (int argument = 3; argument < PG_NARGS(); ++argument)
        if (PG_ARGISNULL(argument))
            ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                            errmsg(argument == 3 ? "the scale of a summary is NULL"
                                                 : "the rounding rule of a summary is NULL")));
    key = ScaleKeyOf(fcinfo, 3, CurrentMemoryContext);
    if (!PG_ARGISNULL(0)) {
        state = (SummaryState*)PG_GETARG_POINTER(0);
        if (!SameKey(state->thresholdBytes, state->thresholdSize, &key)) OneScale();
        pfree(key.bytes);
        return state;
    }
    pfree(key.bytes);
    scale = ReadScale(fcinfo, 3);
    state = NewSummaryState(aggregate, kestavo_summary_of_scale(scale));
    kestavo_scale_free(scale);
    key = ScaleKeyOf(fcinfo, 3, aggregate);
    state->thresholdBytes = key.bytes;
    state->thresholdSize = key.size;
    return state;
}

static SummaryState* SummaryStateOf(FunctionCallInfo fcinfo, Oid elementType) {
    MemoryContext aggregate;
    SummaryState* state;
    ArrayType* array = NULL;
    KestavoText texts[KESTAVO_THRESHOLDS];

    if (!AggCheckCallContext(fcinfo, &aggregate))
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                        errmsg("kestavo.summary is an aggregate")));
    if (PG_NARGS() > 3) {
        if (PG_ARGISNULL(3))
            ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                            errmsg("the thresholds of a summary are NULL")));
        array = PG_GETARG_ARRAYTYPE_P(3);
    }
    if (!PG_ARGISNULL(0)) {
        state = (SummaryState*)PG_GETARG_POINTER(0);
        if (array != NULL && (state->thresholdSize != VARSIZE(array) ||
                              memcmp(state->thresholdBytes, array, VARSIZE(array)) != 0))
            OneScale();
        return state;
    }
    if (array != NULL) ThresholdTexts(array, elementType, texts);
    state = NewSummaryState(aggregate, kestavo_summary_new(array != NULL ? texts : NULL));
    if (array != NULL) {
        state->thresholdSize = VARSIZE(array);
        state->thresholdBytes = MemoryContextAlloc(aggregate, state->thresholdSize);
        memcpy(state->thresholdBytes, array, state->thresholdSize);
    }
    return state;
}

static void AddToSummary(SummaryState* state, KestavoCell markKind, KestavoText mark,
                         KestavoCell fullKind, KestavoText fullMark) {
    if (!kestavo_summary_add(state->summary, markKind, mark, fullKind, fullMark)) OutOfMemory();
}

static const KestavoText kNoText = {NULL, 0};

static Datum AddTextRow(FunctionCallInfo fcinfo, SummaryState* state) {
    bool hasMark = !PG_ARGISNULL(1);
    bool hasFull = !PG_ARGISNULL(2);

    AddToSummary(state, hasMark ? KESTAVO_CELL_TEXT : KESTAVO_CELL_EMPTY,
                 hasMark ? TextOfDatum(PG_GETARG_DATUM(1)) : kNoText,
                 hasFull ? KESTAVO_CELL_TEXT : KESTAVO_CELL_EMPTY,
                 hasFull ? TextOfDatum(PG_GETARG_DATUM(2)) : kNoText);
    PG_RETURN_POINTER(state);
}

/* summary_add(state, mark text, full_mark text [, thresholds text[]]) */
Datum kestavo_summary_add_text(PG_FUNCTION_ARGS) {
    return AddTextRow(fcinfo, SummaryStateOf(fcinfo, TEXTOID));
}

/* summary_add(state, mark text, full_mark text, scale text [, rounding text]) */
Datum kestavo_summary_add_text_scale(PG_FUNCTION_ARGS) {
    return AddTextRow(fcinfo, SummaryStateOfScale(fcinfo));
}

/* A numeric cell: NULL and NaN hold no number. */
static KestavoCell NumericCell(FunctionCallInfo fcinfo, int argument, KestavoText* text) {
    *text = kNoText;
    if (PG_ARGISNULL(argument) || !NumericText(PG_GETARG_DATUM(argument), text))
        return KESTAVO_CELL_EMPTY;
    return KESTAVO_CELL_NUMBER;
}

static Datum AddNumericRow(FunctionCallInfo fcinfo, SummaryState* state) {
    KestavoText mark;
    KestavoText fullMark;
    KestavoCell markKind = NumericCell(fcinfo, 1, &mark);
    KestavoCell fullKind = NumericCell(fcinfo, 2, &fullMark);

    AddToSummary(state, markKind, mark, fullKind, fullMark);
    PG_RETURN_POINTER(state);
}

Datum kestavo_summary_add_numeric(PG_FUNCTION_ARGS) {
    return AddNumericRow(fcinfo, SummaryStateOf(fcinfo, NUMERICOID));
}

Datum kestavo_summary_add_numeric_scale(PG_FUNCTION_ARGS) {
    return AddNumericRow(fcinfo, SummaryStateOfScale(fcinfo));
}

static Datum CountArray(const long long* counts, int size) {
    Datum values[KESTAVO_MOST_GRADES];

    for (int i = 0; i < size; ++i) values[i] = Int64GetDatum(counts[i]);
    return PointerGetDatum(
        construct_array(values, size, INT8OID, sizeof(int64), FLOAT8PASSBYVAL, TYPALIGN_DOUBLE));
}

static void SetPercentage(Datum* values, bool* nulls, int field, const char* text, size_t size) {
    char written[KESTAVO_NUMBER_TEXT + 1];

    nulls[field] = size == 0;
    if (size == 0) return;
    memcpy(written, text, size);
    written[size] = '\0';
    values[field] = DirectFunctionCall3(numeric_in, CStringGetDatum(written),
                                        ObjectIdGetDatum(InvalidOid), Int32GetDatum(-1));
}

static Datum TextArray(const KestavoText* texts, int count) {
    Datum values[KESTAVO_MOST_GRADES];

    for (int i = 0; i < count; ++i)
        values[i] = PointerGetDatum(cstring_to_text_with_len(texts[i].data, (int)texts[i].size));
    return PointerGetDatum(construct_array(values, count, TEXTOID, -1, false, TYPALIGN_INT));
}

/* The figures of no row: the usual scale's labels with counts of 0. */
static void NoFigures(KestavoFigures* figures) {
    memset(figures, 0, sizeof *figures);
    figures->gradeCount = KESTAVO_GRADES;
    figures->classCount = KESTAVO_CLASSES;
    for (int row = 0; row < KESTAVO_GRADES; ++row)
        figures->gradeLabels[row] = kestavo_grade_letter(row);
    for (int band = 0; band < KESTAVO_CLASSES; ++band)
        figures->classLabels[band] = kestavo_class_name(band);
}

/*
 * The figures as a kestavo.summary row; the labels of its grades and
 * classes where the type has them (from version 1.1).
 */
Datum kestavo_summary_final(PG_FUNCTION_ARGS) {
    KestavoFigures figures;
    TupleDesc described;
    Datum values[12] = {0};
    bool nulls[12] = {false};

    NoFigures(&figures);
    if (!PG_ARGISNULL(0) &&
        !kestavo_summary_figures(((SummaryState*)PG_GETARG_POINTER(0))->summary, &figures))
        OutOfMemory();
    if (get_call_result_type(fcinfo, NULL, &described) != TYPEFUNC_COMPOSITE)
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                        errmsg("kestavo.summary must return kestavo.summary")));
    if (described->natts != 10 && described->natts != 12)
        ereport(ERROR, (errcode(ERRCODE_DATATYPE_MISMATCH),
                        errmsg("kestavo.summary has %d columns, not those of this kestavo.so",
                               described->natts)));
    values[0] = CountArray(figures.grades, figures.gradeCount);
    values[1] = CountArray(figures.classes, figures.classCount);
    values[2] = Int64GetDatum(figures.graded);
    values[3] = Int64GetDatum(figures.noMark);
    values[4] = Int64GetDatum(figures.excused);
    values[5] = Int64GetDatum(figures.notGraded);
    SetPercentage(values, nulls, 6, figures.lowest, figures.lowestSize);
    SetPercentage(values, nulls, 7, figures.highest, figures.highestSize);
    SetPercentage(values, nulls, 8, figures.mean, figures.meanSize);
    SetPercentage(values, nulls, 9, figures.median, figures.medianSize);
    values[10] = TextArray(figures.gradeLabels, figures.gradeCount);
    values[11] = TextArray(figures.classLabels, figures.classCount);
    return HeapTupleGetDatum(heap_form_tuple(BlessTupleDesc(described), values, nulls));
}

static Datum NameArray(KestavoText (*name)(int), int count) {
    Datum values[KESTAVO_GRADES];

    for (int i = 0; i < count; ++i) {
        KestavoText text = name(i);

        values[i] = PointerGetDatum(cstring_to_text_with_len(text.data, (int)text.size));
    }
    return PointerGetDatum(construct_array(values, count, TEXTOID, -1, false, TYPALIGN_INT));
}

/* The grades' letters, A+ down to F, in the order of a summary's counts. */
Datum kestavo_grade_letters(PG_FUNCTION_ARGS) {
    return NameArray(kestavo_grade_letter, KESTAVO_GRADES);
}

/* The classes' names, First Class down to No Class. */
Datum kestavo_class_names(PG_FUNCTION_ARGS) {
    return NameArray(kestavo_class_name, KESTAVO_CLASSES);
}
