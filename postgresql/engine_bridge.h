#ifndef KESTAVO_ENGINE_BRIDGE_H
#define KESTAVO_ENGINE_BRIDGE_H

/*
 * The engine and the class-list rules as the extension's C code calls
 * them: plain C types only, no PostgreSQL header on the C++ side and no
 * C++ exception on the C side. Every text is a pointer and a size, not
 * terminated; a function that could run short of memory says so by its
 * result, and the caller raises the error.
 */

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KESTAVO_THRESHOLDS = 11,                 /* A+ down to D */
    KESTAVO_GRADES = KESTAVO_THRESHOLDS + 1, /* and F */
    KESTAVO_CLASSES = 4,                     /* three bands and No Class */
    KESTAVO_NUMBER_TEXT = 32                 /* room for a percentage's text */
};

typedef struct KestavoText {
    const char* data;
    size_t size;
} KestavoText;

/* One request's five texts; a size of 0 where the engine gives none. */
typedef struct KestavoResult {
    char percentage[KESTAVO_NUMBER_TEXT];
    size_t percentageSize;
    bool graded;
    KestavoText grade, cgpa, comment, klass;
} KestavoResult;

/* Eleven thresholds read once, for grading many requests with them. */
typedef struct KestavoScale KestavoScale;

/* NULL where memory ran short. */
KestavoScale* kestavo_scale_new(const KestavoText thresholds[KESTAVO_THRESHOLDS]);
void kestavo_scale_free(KestavoScale* scale);
/* The usual scale, made at the first call; NULL where memory ran short. */
const KestavoScale* kestavo_usual_scale(void);

/* Exactly the window's texts for the mark and full mark (NULL scale: the usual one);
 * false where memory ran short. */
bool kestavo_grade(const KestavoScale* scale, KestavoText mark, KestavoText fullMark,
                   KestavoResult* result);

/* The names the summary's figures carry, as kestavo-grade writes them. */
KestavoText kestavo_grade_letter(int row); /* 0 is A+, KESTAVO_THRESHOLDS is F */
KestavoText kestavo_class_name(int band);  /* KESTAVO_CLASSES - 1 is No Class */

/* What a cell of a class list holds, for the summary's rules. */
typedef enum KestavoCell {
    KESTAVO_CELL_EMPTY, /* nothing: no mark */
    KESTAVO_CELL_TEXT,  /* a text, read by the class-list rules ("absent" is no mark) */
    KESTAVO_CELL_NUMBER /* a number's exact decimal text */
} KestavoCell;

/* The figures of kestavo-grade's summary, counted row by row. */
typedef struct KestavoSummary KestavoSummary;

typedef struct KestavoFigures {
    long long grades[KESTAVO_GRADES];
    long long classes[KESTAVO_CLASSES];
    long long graded, noMark, excused, notGraded;
    /* Texts of the shown percentages, such as "87.5"; a size of 0 for none. */
    char lowest[KESTAVO_NUMBER_TEXT], highest[KESTAVO_NUMBER_TEXT], mean[KESTAVO_NUMBER_TEXT],
        median[KESTAVO_NUMBER_TEXT];
    size_t lowestSize, highestSize, meanSize, medianSize;
} KestavoFigures;

/* NULL where memory ran short. */
KestavoSummary* kestavo_summary_new(const KestavoText thresholds[KESTAVO_THRESHOLDS]);
void kestavo_summary_free(KestavoSummary* summary);
bool kestavo_summary_add(KestavoSummary* summary, KestavoCell markKind, KestavoText mark,
                         KestavoCell fullMarkKind, KestavoText fullMark);
/* false where memory ran short. */
bool kestavo_summary_figures(const KestavoSummary* summary, KestavoFigures* figures);

#ifdef __cplusplus
}
#endif

#endif
