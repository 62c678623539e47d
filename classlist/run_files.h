#pragma once

// The files one run reads and writes, told apart before anything is
// written: two of them that are one file (by a link, a second spelling,
// standard output sent to the input) would have the run write over what
// it reads, or one output over another.

#include "classlist/failure.h"
#include "classlist/request.h"

#include <optional>

namespace classlist {

// The first two of the request's files that are one file, where one of
// them is written: OutputIsInput for an output that is the input,
// FilesAreOne for any other two. `input` is the list's open descriptor.
std::optional<Failure> FilesThatAreOne(const Request& request, int input);

}  // namespace classlist
