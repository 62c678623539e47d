#!/usr/bin/env bash
# A control's name that the layout does not have, or that names a control of
# the wrong kind, is a build error; so is a misspelt box name in the grade
# scale. Each case is compiled as a one-line program that names a box.
# usage: name_check_test.sh CXX PROJECT_DIR
set -uo pipefail
cxx=$1 root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "window/control_names.h"\nconstexpr kestavo::BoxName kBox = BOX;\nint main() { return int(kBox.view().size()); }\n' >"$work/box.cpp"
failed=0

# compiles NAME [INCLUDE_FIRST]: the output of compiling a program naming the box NAME.
compiles() {
    local first=()
    [ $# -gt 1 ] && first=(-I"$2")
    "$cxx" -std=c++23 -fsyntax-only "${first[@]}" -I"$root" -DBOX="\"$1\"" "$work/box.cpp" \
        >"$work/out" 2>&1
}

expect_error() {  # NAME WHY [INCLUDE_FIRST]
    local name=$1 why=$2
    shift 2
    if compiles "$name" "$@"; then
        echo "FAIL: a box named '$name' compiled"; failed=1
    elif ! grep -q "$why" "$work/out"; then
        echo "FAIL: '$name' did not compile, but not for $why:"; head -20 "$work/out"; failed=1
    else
        echo "ok: '$name' is refused: $why"
    fi
}

if compiles txtAplus; then echo "ok: 'txtAplus' compiles"
else echo "FAIL: 'txtAplus' does not compile:"; head -20 "$work/out"; failed=1; fi
expect_error txtAplsu NotAControlOfTheLayout
expect_error lblWeb NotATextBox
expect_error cmdGrade NotATextBox

# The engine's scale with a misspelt box: the threshold boxes do not compile.
mkdir -p "$work/scale/grading"
sed 's/"txtBminus"/"txtBminsu"/' "$root/grading/grade_scale.h" >"$work/scale/grading/grade_scale.h"
grep -q txtBminsu "$work/scale/grading/grade_scale.h" || { echo "FAIL: no box to misspell"; exit 1; }
expect_error txtAplus NotAControlOfTheLayout "$work/scale"

exit $failed
