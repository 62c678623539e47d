/*
 * Gives callers a reference to the shared constant scale, without copying.
 */
#include "grading/grade_scale.h"

namespace grading {

const GradeScale& GetGradeScale() {
    return kGradeScale;
}

}  // namespace grading
