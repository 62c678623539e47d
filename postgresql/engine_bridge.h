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
    KESTAVO_MOST_GRADES = 40,                /* of a scale of any shape, and its classes */
    KESTAVO_MESSAGE = 1024,                  /* room for a failure's words */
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

typedef enum KestavoRead {
    KESTAVO_READ_DONE,
    KESTAVO_READ_FAILED,   /* the words of kestavo-grade's failure are in the message */
    KESTAVO_READ_NO_MEMORY /* memory ran short */
} KestavoRead;

/*
 * A scale of any shape, as kestavo-grade's --scale and --rounding read it:
 * a preset's name or a scale file's text, and a rounding rule's text over
 * its own (NULL: the scale's own). On a failure, `message` holds its words,
 * terminated, cut to KESTAVO_MESSAGE bytes.
 */
KestavoRead kestavo_scale_read(KestavoText scale, const KestavoText* rounding, KestavoScale** read,
                               char message[KESTAVO_MESSAGE]);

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
    /* The scale's grades in cascade order and its classes, each with its
     * count; the labels stay valid until the summary is freed. */
    long long grades[KESTAVO_MOST_GRADES];
    KestavoText gradeLabels[KESTAVO_MOST_GRADES];
    int gradeCount;
    long long classes[KESTAVO_MOST_GRADES];
    KestavoText classLabels[KESTAVO_MOST_GRADES];
    int classCount;
    long long graded, noMark, excused, notGraded;
    /* Texts of the shown percentages, such as "87.5"; a size of 0 for none. */
    char lowest[KESTAVO_NUMBER_TEXT], highest[KESTAVO_NUMBER_TEXT], mean[KESTAVO_NUMBER_TEXT],
        median[KESTAVO_NUMBER_TEXT];
    size_t lowestSize, highestSize, meanSize, medianSize;
} KestavoFigures;

/* NULL where memory ran short. */
KestavoSummary* kestavo_summary_new(const KestavoText thresholds[KESTAVO_THRESHOLDS]);
/* Of a scale read by kestavo_scale_read; NULL where memory ran short. */
KestavoSummary* kestavo_summary_of_scale(const KestavoScale* scale);
void kestavo_summary_free(KestavoSummary* summary);
bool kestavo_summary_add(KestavoSummary* summary, KestavoCell markKind, KestavoText mark,
                         KestavoCell fullMarkKind, KestavoText fullMark);
/* false where memory ran short. */
bool kestavo_summary_figures(const KestavoSummary* summary, KestavoFigures* figures);

#ifdef __cplusplus
}
#endif

#endif
