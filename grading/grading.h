#pragma once

// The grading engine's public interface.

#include "grading/grade_scale.h"
#include "grading/grading_rules.h"
#include "grading/number_text.h"
#include "grading/scale.h"
