/*
 * Holds the built-in grade scales as constant tables and turns one of them into a Scale on
 * request. Each country's table lists its grades from the highest lowest mark down, and a row of
 * kPresets joins that table to its public description, its columns and its rounding rule.
 * Presets() hands out the descriptions alone, copied at compile time from the same rows, so the
 * list and the lookup can't drift apart. PresetScale() finds a row by name and has ScaleOf copy it
 * into strings the caller owns; the window's scale is the exception and is built by
 * UsualWindowScale().
 */
#include "grading/presets.h"

#include <array>

namespace grading {
namespace {

// One grade of a preset, as its table has it.
struct PresetGrade {
    // All five are texts, as in ScaleGrade, so "4.0" or "5.00" reaches the scale with its zeros.
    // An empty text stands for a column the preset doesn't have.
    std::string_view label, lowestMark, points, comment, classText;
};

// Joins a grade table to what the table itself can't say. The column settings here must agree with
// the table: ScaleOf copies the texts of each grade whatever the settings are, and doesn't check
// one against the other.
struct PresetScaleData {
    Preset preset;
    std::string_view pointsName;  // empty: no points
    bool comments, classes;
    RoundingRule rounding;
    std::span<const PresetGrade> grades;  // highest first, the bottom grade at 0 last
};

// The default rule: Kind::Exact, which grades the unrounded percentage and shows at most two
// places.
constexpr RoundingRule kExact{};

// College Board's table of letter grades, percentages and the 4.0 scale.
constexpr PresetGrade kUs[] = {
    {"A+", "97", "4.0", "", ""}, {"A", "93", "4.0", "", ""}, {"A-", "90", "3.7", "", ""},
    {"B+", "87", "3.3", "", ""}, {"B", "83", "3.0", "", ""}, {"B-", "80", "2.7", "", ""},
    {"C+", "77", "2.3", "", ""}, {"C", "73", "2.0", "", ""}, {"C-", "70", "1.7", "", ""},
    {"D+", "67", "1.3", "", ""}, {"D", "65", "1.0", "", ""}, {"F", "0", "0.0", "", ""},
};

// Points are empty in each row, matching the empty pointsName in kPresets, and the long class
// names go in the comment column. Under kExact a percentage of 69.996 is shown as 70 but still
// earns 2:1, since the graded number is below 70.
constexpr PresetGrade kUk[] = {
    {"First", "70", "", "First-Class Honours", ""},
    {"2:1", "60", "", "Upper Second-Class Honours", ""},
    {"2:2", "50", "", "Lower Second-Class Honours", ""},
    {"Third", "40", "", "Third-Class Honours", ""},
    {"Fail", "0", "", "Fail", ""},
};

// UGC's letter grades and grade points; the percentages that many
// universities' ordinances set for them.
constexpr PresetGrade kIndia[] = {
    {"O", "90", "10", "Outstanding", ""},  {"A+", "80", "9", "Excellent", ""},
    {"A", "70", "8", "Very Good", ""},     {"B+", "60", "7", "Good", ""},
    {"B", "50", "6", "Above Average", ""}, {"C", "45", "5", "Average", ""},
    {"P", "40", "4", "Pass", ""},          {"F", "0", "0", "Fail", ""},
};

// The grades 1,0 to 5,0 with their words; 4,0 passes at 50 %, each step
// below 1,0 five points lower.
constexpr PresetGrade kGermany[] = {
    {"1,0", "95", "", "sehr gut", ""},
    {"1,3", "90", "", "sehr gut", ""},
    {"1,7", "85", "", "gut", ""},
    {"2,0", "80", "", "gut", ""},
    {"2,3", "75", "", "gut", ""},
    {"2,7", "70", "", "befriedigend", ""},
    {"3,0", "65", "", "befriedigend", ""},
    {"3,3", "60", "", "befriedigend", ""},
    {"3,7", "55", "", "ausreichend", ""},
    {"4,0", "50", "", "ausreichend", ""},
    {"5,0", "0", "", "nicht ausreichend", ""},
};

// Out of 20: 16, 14, 12 and 10 are 80, 70, 60 and 50 %.
constexpr PresetGrade kFrance[] = {
    {"Très bien", "80", "", "", ""}, {"Bien", "70", "", "", ""},   {"Assez bien", "60", "", "", ""},
    {"Admis", "50", "", "", ""},     {"Ajourné", "0", "", "", ""},
};

// The label is the short code and the comment its full name, so the kPresets row must keep
// comments switched on for the names to be used.
constexpr PresetGrade kAustralia[] = {
    {"HD", "85", "", "High Distinction", ""},
    {"D", "75", "", "Distinction", ""},
    {"CR", "65", "", "Credit", ""},
    {"P", "50", "", "Pass", ""},
    {"N", "0", "", "Fail", ""},
};

// NUC's grades and grade points, each with the class of degree that its
// grade point falls in.
constexpr PresetGrade kNigeria[] = {
    {"A", "70", "5", "", "First Class"},
    {"B", "60", "4", "", "Second Class Upper"},
    {"C", "50", "3", "", "Second Class Lower"},
    {"D", "45", "2", "", "Third Class"},
    {"E", "40", "1", "", "Pass"},
    {"F", "0", "0", "", "Fail"},
};

// Grade points keep two decimals here because the text is copied as it stands.
constexpr PresetGrade kBangladesh[] = {
    {"A+", "80", "5.00", "", ""}, {"A", "70", "4.00", "", ""}, {"A-", "60", "3.50", "", ""},
    {"B", "50", "3.00", "", ""},  {"C", "40", "2.00", "", ""}, {"D", "33", "1.00", "", ""},
    {"F", "0", "0.00", "", ""},
};

// Two grades, the fewest a scale may have (kFewestGrades).
constexpr PresetGrade kPassFail[] = {
    {"Pass", "50", "", "", ""},
    {"Fail", "0", "", "", ""},
};

// The window's row must stay first, as Presets() promises that order. Its grades are left empty
// because PresetScale answers that name before it searches here. Germany is the one row with a
// rounding rule of its own: 94.96 is cut to 94.9, stays below 95 and earns 1,3, where rounding to
// one place would have given 95.0 and 1,0.
constexpr PresetScaleData kPresets[] = {
    {{kWindowPreset, "Kestavo's own scale: A+ to D and F, each with a CGPA, a comment and a class",
      "the Kestavo window's eleven lowest marks as it starts"},
     "CGPA",
     true,
     true,
     kExact,
     {}},
    {{"us-4.0", "US letter grades with plus and minus, and their points on the 4.0 scale",
      "College Board, BigFuture: \"How to Convert Your GPA to a 4.0 Scale\""},
     "GPA",
     false,
     false,
     kExact,
     kUs},
    {{"uk-honours", "UK honours degree classes by the final mark: First, 2:1, 2:2, Third",
      "the class boundaries of UK universities' regulations (70, 60, 50, 40), the classes as "
      "in QAA's \"Frameworks for Higher Education Qualifications of UK Degree-Awarding Bodies\" "
      "(2014)"},
     "",
     true,
     false,
     kExact,
     kUk},
    {{"india-10", "India's 10-point letter grades, O to F, with their grade points",
      "UGC, \"Guidelines on Adoption of Choice Based Credit System\" (2015); the percentages "
      "of universities' ordinances"},
     "Grade point",
     true,
     false,
     kExact,
     kIndia},
    {{"germany", "German university grades 1,0 to 5,0 (4,0 passes at 50 %), cut after one place",
      "the grades and words of German examination regulations (KMK, \"Ländergemeinsame "
      "Strukturvorgaben\"); the percentages of the usual 50 % scheme"},
     "",
     true,
     false,
     RoundingRule{.kind = RoundingRule::Kind::Down, .places = 1},
     kGermany},
    {{"france-20", "French marks out of 20 with the baccalauréat's mentions (10 passes)",
      "Code de l'éducation, article D334-11 (mentions of the baccalauréat)"},
     "",
     false,
     false,
     kExact,
     kFrance},
    {{"australia", "Australian university grades: HD, D, CR, P and N",
      "the grade bands of Australian universities' assessment policies (85, 75, 65, 50)"},
     "",
     true,
     false,
     kExact,
     kAustralia},
    {{"nigeria-5",
      "Nigerian university grades A to F on the 5-point scale, with the class of "
      "degree of each grade point",
      "NUC, \"Benchmark Minimum Academic Standards\" (2007)"},
     "Grade point",
     false,
     true,
     kExact,
     kNigeria},
    {{"bangladesh-gpa", "Bangladesh's school grades (SSC, HSC), A+ to F, with their grade points",
      "the Education Boards of Bangladesh: the grading system of the SSC and HSC examinations"},
     "Grade point",
     false,
     false,
     kExact,
     kBangladesh},
    {{"pass-fail", "Pass from 50 %, else Fail", "none: a plain rule"},
     "",
     false,
     false,
     kExact,
     kPassFail},
};

// The public part of each row, gathered into an array of its own because a span of Preset needs
// them side by side. Its size and order follow kPresets, so a new row there appears here without
// further change.
constexpr std::array<Preset, std::size(kPresets)> kPresetList = [] {
    std::array<Preset, std::size(kPresets)> list{};
    for (std::size_t i = 0; i < std::size(kPresets); ++i) list[i] = kPresets[i].preset;
    return list;
}();

// Copies a table row into a Scale that owns its texts, so a caller may change it without touching
// the constants.
Scale ScaleOf(const PresetScaleData& data) {
    Scale scale;
    // An empty pointsName is the only sign that a preset has no points; the scale then keeps its
    // default header "Points" with hasPoints false.
    scale.hasPoints = !data.pointsName.empty();
    if (scale.hasPoints) scale.pointsName = std::string(data.pointsName);
    scale.hasComment = data.comments;
    scale.hasClass = data.classes;
    scale.rounding = data.rounding;
    // The table's order is kept, since a percentage earns the first grade it reaches and the last
    // one takes the rest.
    for (const PresetGrade& grade : data.grades)
        scale.grades.push_back({std::string(grade.label), std::string(grade.lowestMark),
                                std::string(grade.points), std::string(grade.comment),
                                std::string(grade.classText)});
    return scale;
}

}  // namespace

// The span views a constant with static lifetime, so it stays valid for the whole run.
std::span<const Preset> Presets() {
    return kPresetList;
}

// Names must match exactly, case included: "uk-honours" is found, "UK-honours" gives none.
std::optional<Scale> PresetScale(std::string_view name) {
    // Must come before the search: the window's row in kPresets has no grades, so ScaleOf would
    // return an empty scale for it.
    if (name == kWindowPreset) return UsualWindowScale();
    for (const PresetScaleData& data : kPresets)
        if (data.preset.name == name) return ScaleOf(data);
    return std::nullopt;
}

}  // namespace grading
