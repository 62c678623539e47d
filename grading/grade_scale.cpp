#include "grading/grade_scale.h"

namespace grading {
namespace {

constexpr GradeScale kGradeScale{
    .passingRows = {{
        {"A+", "txtAplus", "97", "4.00", "Excellent"},
        {"A", "txtA", "90", "4.00", "Excellent"},
        {"A-", "txtAminus", "87", "3.70", "Very Good"},
        {"B+", "txtBplus", "83", "3.30", "Good"},
        {"B", "txtB", "80", "3.00", "Good"},
        {"B-", "txtBminus", "77", "2.70", "Good"},
        {"C+", "txtCplus", "73", "2.30", "Fair"},
        {"C", "txtC", "70", "2.00", "Fair"},
        {"C-", "txtCminus", "67", "1.70", "Fair"},
        {"D+", "txtDplus", "63", "1.30", "Passing"},
        {"D", "txtD", "60", "1.00", "Passing"},
    }},
    .failingRow = {"F", "", "", "0.00", "Fail"},
    .classBands = {{
        {3.0, "First Class"},
        {2.5, "Second Class"},
        {2.0, "Third Class"},
    }},
    .noClassText = "No Class",
};

}  // namespace

const GradeScale& GetGradeScale() {
    return kGradeScale;
}

}  // namespace grading
