/*
 * Lists the files a request names, with the input's open descriptor and standard output where they
 * stand in, and compares them in pairs. The comparison goes by identity and not by path, so two
 * spellings of one file still match. The first clash in list order becomes the failure returned.
 */
#include "classlist/run_files.h"

#include "classlist/output/file_identity.h"

#include <string>
#include <vector>

namespace classlist {
namespace {

constexpr int kStandardOutput = 1;

struct RunFile {
    FileRole role;
    std::string shown;  // as given; empty for the standard streams
    bool written;
    std::optional<FileIdentity> identity;
};

std::vector<RunFile> FilesOf(const Request& request, int input) {
    std::vector<RunFile> files;
    files.push_back(
        {FileRole::Input, request.input == "-" ? "" : request.input, false, IdentityOf(input)});
    if (request.scaleFile)
        files.push_back(
            {FileRole::Scale, *request.scaleFile, false, IdentityOf(*request.scaleFile)});
    if (request.output)
        files.push_back({FileRole::Output, *request.output, true, IdentityOf(*request.output)});
    else
        files.push_back({FileRole::Output, "", true, IdentityOf(kStandardOutput)});
    if (request.summaryCsv)
        files.push_back(
            {FileRole::Summary, *request.summaryCsv, true, IdentityOf(*request.summaryCsv)});
    if (request.notesCsv)
        files.push_back({FileRole::Notes, *request.notesCsv, true, IdentityOf(*request.notesCsv)});
    return files;
}

Failure Clash(const RunFile& first, const RunFile& second) {
    // FilesOf puts the input at the front of the list, so in a pair it can only be `first`; moving
    // it would need a test of `second` too.
    if (first.role == FileRole::Input)
        return Failure::Of(Failure::Kind::OutputIsInput, second.shown);
    Failure failure =
        Failure::Of(Failure::Kind::FilesAreOne).withTexts({first.shown, second.shown});
    failure.roles = {first.role, second.role};
    return failure;
}

}  // namespace

std::optional<Failure> FilesThatAreOne(const Request& request, int input) {
    const std::vector<RunFile> files = FilesOf(request, input);
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            const RunFile &a = files[i], &b = files[j];
            // Two files that are only read, the input and the scale, may be one. A file without an
            // identity matches nothing and is passed over.
            if ((a.written || b.written) && a.identity && b.identity &&
                SameFile(*a.identity, *b.identity))
                return Clash(a, b);
        }
    return std::nullopt;
}

}  // namespace classlist
