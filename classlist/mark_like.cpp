/*
 * Judges each column by the words of its header and by what its first data rows hold, and picks
 * one to suggest. The constructor settles for each header text whether it names what is wanted and
 * whether the column is ruled out. The caller then passes rows to look(), which counts in the same
 * columns_ entries how many cells hold a possible mark and how many hold something else. best()
 * weighs words and counts and changes nothing, so it can be asked at any time, even before a row
 * was looked at.
 */
#include "classlist/mark_like.h"

#include "classlist/columns.h"
#include "classlist/mark_text.h"
#include "grading/number_text.h"

#include <algorithm>
#include <string_view>

namespace classlist {
namespace {

using namespace std::string_view_literals;

// Words that name marks, whole, in lower case.
constexpr std::string_view kMarkWords[] = {
    "mark",       "marks",     "score",        "scores",     "points",  "point",
    "pts",        "total",     "result",       "results",    "test",    "tests",
    "quiz",       "quizzes",   "exam",         "exams",      "midterm", "final",
    "assignment", "homework",  "coursework",   "essay",      "project", "percent",
    "punkte",     "punkt",     "punktzahl",    "note",       "noten",   "prüfung",
    "klausur",    "ergebnis",  "summe",        "gesamt",     "prozent", "résultat",
    "résultats",  "examen",    "pourcentage",  "nota",       "notas",   "puntos",
    "puntuación", "puntaje",   "calificación", "porcentaje", "punti",   "voto",
    "voti",       "punteggio", "cijfer",       "cijfers",    "punten",  "toets",
};
// Parts of compound words that name marks: "Gesamtpunkte", "Endnote", "Testscore".
constexpr std::string_view kMarkStems[] = {"punkt",    "note",  "prüfung", "klausur",
                                           "ergebnis", "score", "exam",    "quiz"};
// Words and parts of words that name a full mark.
constexpr std::string_view kFullMarkWords[] = {
    "out", "max", "maximum", "possible", "full", "höchstpunktzahl", "maximal"};
// Stems are searched for anywhere in a word, so "maxpunkte" and "höchstzahl" match although
// neither is in the list of whole words.
constexpr std::string_view kFullMarkStems[] = {"max", "höchst"};
// Words and parts of words that name what is no mark nor full mark.
constexpr std::string_view kOtherWords[] = {
    "name",       "names",       "vorname",    "nachname",
    "surname",    "firstname",   "lastname",   "nom",
    "prénom",     "prenom",      "nombre",     "apellido",
    "apellidos",  "cognome",     "naam",       "voornaam",
    "achternaam", "id",          "nr",         "no",
    "num",        "number",      "nummer",     "numéro",
    "numero",     "matrikel",    "code",       "email",
    "mail",       "date",        "datum",      "fecha",
    "data",       "birth",       "birthday",   "dob",
    "geburtstag", "age",         "alter",      "class",
    "klasse",     "classe",      "clase",      "klas",
    "group",      "gruppe",      "groupe",     "grupo",
    "section",    "form",        "year",       "jahr",
    "jahrgang",   "année",       "año",        "comment",
    "comments",   "kommentar",   "remark",     "remarks",
    "bemerkung",  "bemerkungen", "notes",      "remarque",
    "remarques",  "commentaire", "comentario", "observaciones",
    "opmerking",  "phone",       "telefon",    "tel",
    "address",    "adresse",     "gender",     "geschlecht",
    "sex",        "room",        "seat",       "gpa",
    "cgpa",
};
// Only parts that are unlikely inside a mark's word stand here, as each is found anywhere in a
// word: "matrikelnummer" by "nummer", "username" by "name".
constexpr std::string_view kOtherStems[] = {"name", "datum", "nummer", "mail"};

// ASCII letters and the Latin-1 capitals of UTF-8 ("Ü" is C3 9C) in lower case.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        char& c = lowered[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const auto next = i + 1 < lowered.size() ? static_cast<unsigned char>(lowered[i + 1]) : 0;
        // C3 80 to C3 9E are the capitals whose small letters lie 0x20 higher: "Ü", C3 9C, becomes
        // C3 BC, "ü". 0x97 is left out because it is the multiplication sign, and 0x9F, "ß", is
        // small already.
        if (static_cast<unsigned char>(c) == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97)
            lowered[++i] = char(next + 0x20);
    }
    return lowered;
}

// A header's words: runs of letters, a byte beyond ASCII counted as one.
std::vector<std::string_view> Words(std::string_view text) {
    // Only small ASCII letters count, so the text has to pass through Lowered first. Digits and
    // signs part words: "test1 (max)" gives "test" and "max".
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    };
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !letter(text[i])) ++i;
        const std::size_t from = i;
        while (i < text.size() && letter(text[i])) ++i;
        // After trailing signs or digits no letter is left and i equals from; without the test an
        // empty word would be added.
        if (i > from) words.push_back(text.substr(from, i - from));
    }
    // The words are views into `text`, which must outlive them; Classify keeps the lowered header
    // in a variable of its own for that.
    return words;
}

template <std::size_t W, std::size_t S>
bool Names(const std::vector<std::string_view>& words, const std::string_view (&whole)[W],
           const std::string_view (&stems)[S]) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        return std::find(std::begin(whole), std::end(whole), word) != std::end(whole) ||
               std::any_of(std::begin(stems), std::end(stems), [word](std::string_view stem) {
                   return word.find(stem) != std::string_view::npos;
               });
    });
}

// A header that the run writes itself: "Percentage", "Grade (Test 1)".
bool IsResultName(std::string_view header) {
    header = TrimBlanks(header);
    return std::any_of(kResultColumns.begin(), kResultColumns.end(), [header](const char* name) {
        const std::string_view base(name);
        // The length test keeps both substr calls within the header and leaves room for the
        // closing parenthesis after " (".
        return SameName(header, base) ||
               (header.size() > base.size() + 2 && SameName(header.substr(0, base.size()), base) &&
                header.substr(base.size(), 2) == " (" && header.back() == ')');
    });
}

struct HeaderWords {
    bool named = false;
    bool other = false;
};

// What a header's words say of its column.
HeaderWords Classify(std::string_view header, MarkLikeColumns::Wanted wanted) {
    const std::string lowered = Lowered(header);
    const std::vector<std::string_view> words = Words(lowered);
    // Words drops the percent sign, so it is looked for in the whole header.
    const bool percent = lowered.find('%') != std::string::npos;
    const bool fullMark = Names(words, kFullMarkWords, kFullMarkStems);
    HeaderWords said;
    said.other = Names(words, kOtherWords, kOtherStems) || IsResultName(header);
    // Words for marks do not rule a full mark's column out: "Max points" is named here, while the
    // same header is excluded where marks are wanted.
    if (wanted == MarkLikeColumns::Wanted::FullMarks) {
        said.named = fullMark;
        return said;
    }
    // "Grade" is a class's year, or a letter; "Grade %" holds marks.
    const bool grade = std::find(words.begin(), words.end(), "grade"sv) != words.end() ||
                       std::find(words.begin(), words.end(), "grades"sv) != words.end();
    // A header can be both named and other: "Points possible" has a word for marks and one for
    // full marks. suggestible() looks at the exclusion first, so such a column is not suggested
    // for marks.
    said.other = said.other || fullMark || (grade && !percent);
    said.named = percent || Names(words, kMarkWords, kMarkStems);
    return said;
}

// Whether a data cell holds a number that a mark could be, 0 to 1000 (not a
// date, nor an ID or a year); none for an empty cell and one without a value.
std::optional<bool> HoldsMarkNumber(const Cell& cell) {
    if (cell.kind == CellKind::Empty || cell.kind == CellKind::NoValue) return std::nullopt;
    if (cell.kind == CellKind::Date) return false;
    double value = cell.number;
    if (cell.kind == CellKind::Text) {
        const std::string_view text = TrimBlanks(cell.text);
        if (text.empty()) return std::nullopt;
        // A date such as "01/03/2024" starts with a number too, so it has to be turned down before
        // its first digits are read as a mark.
        if (!grading::StartsWithNumber(text) || ReadsAsDateOrTime(text)) return false;
        const auto read = grading::ParseLeadingNumber(text);
        if (!read) return false;
        value = *read;
    }
    // Both ends count: 0 and 1000 could be marks, while a year such as 2024 or a negative number
    // could not.
    return value >= 0 && value <= 1000;
}

}  // namespace

MarkLikeColumns::MarkLikeColumns(std::span<const std::string> header, Wanted wanted,
                                 std::span<const std::size_t> taken)
    : wanted_(wanted), columns_(header.size()) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        const HeaderWords said = Classify(header[i], wanted);
        columns_[i].named = said.named;
        columns_[i].excluded =
            said.other || std::find(taken.begin(), taken.end(), i) != taken.end();
    }
}

void MarkLikeColumns::look(const Row& row) {
    // all_of is true for a row without cells, so that one is blank as well and does not use up one
    // of the kRows rows.
    const bool blank = std::all_of(row.cells.begin(), row.cells.end(),
                                   [](const Cell& cell) { return TrimBlanks(cell.text).empty(); });
    if (blank || lookedEnough()) return;
    ++looked_;
    // Cells beyond the header have no entry to count in, and cells that a short row lacks count
    // for neither side.
    for (std::size_t i = 0; i < columns_.size() && i < row.cells.size(); ++i) {
        const std::optional<bool> number = HoldsMarkNumber(row.cells[i]);
        if (number) ++(*number ? columns_[i].numbers : columns_[i].otherwise);
    }
}

bool MarkLikeColumns::suggestible(const Column& column) const {
    if (column.excluded) return false;
    // A word in the header wins a tie, 0 to 0 included, so a named column can be suggested when no
    // data row was seen. Without a word, 3 numbers against 3 other cells are not enough.
    if (column.named) return column.otherwise <= column.numbers;
    return wanted_ == Wanted::Marks && column.numbers > column.otherwise;
}

std::optional<std::size_t> MarkLikeColumns::best() const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& column = columns_[i];
        if (!suggestible(column)) continue;
        if (!best) {
            best = i;
            continue;
        }
        const Column& chosen = columns_[*best];
        // A named column replaces an unnamed one whatever their counts, and the first named one
        // then stays. Between unnamed ones only a larger count replaces: with 5, 8 and 8 numbers
        // the second column is chosen.
        if (column.named != chosen.named) {
            if (column.named) best = i;
        } else if (!column.named && column.numbers > chosen.numbers) {
            best = i;
        }
    }
    return best;
}

}  // namespace classlist
