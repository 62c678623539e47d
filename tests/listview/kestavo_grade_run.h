#pragma once

// kestavo-grade itself, run as a user runs it, for the class-list view's
// tests to compare with: what it writes, what it says, its exit status.

#include "classlist/workbook/zip_archive.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace listview::testing {

struct GradeRun {
    int status = -1;
    std::string said;  // standard error
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the program with `arguments`, its standard error into a file of `dir`.
inline GradeRun RunKestavoGrade(const std::vector<std::string>& arguments,
                                const std::filesystem::path& dir) {
    const std::string said = (dir / "said.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {KESTAVO_GRADE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    GradeRun run;
    if (posix_spawn(&pid, KESTAVO_GRADE, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.said = ReadFile(said);
    return run;
}

// What kestavo-grade said, each message without the program's name and with
// the lines of a message broken for the terminal joined again.
inline std::vector<std::string> Messages(const std::string& said) {
    std::vector<std::string> messages;
    bool inMessage = false;  // the summary's lines are indented too
    std::size_t at = 0;
    while (at < said.size()) {
        std::size_t end = said.find('\n', at);
        if (end == std::string::npos) end = said.size();
        const std::string line = said.substr(at, end - at);
        if (line.starts_with("kestavo-grade: ")) {
            messages.push_back(line.substr(15));
            inMessage = true;
        } else if (inMessage && line.starts_with("  ")) {
            messages.back().append(" ").append(line, 2);
        } else {
            inMessage = false;
        }
        at = end + 1;
    }
    return messages;
}

// `xml` with the text of each <dcterms:created> and <dcterms:modified>
// left out, their attributes too.
inline std::string WithoutTimes(std::string_view xml) {
    std::string kept;
    for (;;) {
        std::size_t at = std::min(xml.find("<dcterms:created"), xml.find("<dcterms:modified"));
        if (at == std::string_view::npos) break;
        at = xml.find_first_of(" >", at);
        const std::size_t end = xml.find("</", at);
        if (at == std::string_view::npos || end == std::string_view::npos) break;
        kept.append(xml.substr(0, at));
        kept.push_back('>');
        xml.remove_prefix(end);
    }
    kept.append(xml);
    return kept;
}

// A workbook's parts by name, in the archive's order, with the time it was
// made left out: an .xlsx says when it was written, to the second.
inline std::vector<std::pair<std::string, std::string>> WorkbookParts(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> parts;
    auto archive = classlist::workbook::ZipArchive::OpenBytes(bytes);
    if (!archive) return parts;
    for (const std::string& name : (*archive)->names()) {
        auto part = (*archive)->open(name);
        std::string text;
        if (part) {
            char buffer[1 << 14];
            for (;;) {
                const auto got = (*part)->read(buffer, sizeof buffer);
                if (!got || *got == 0) break;
                text.append(buffer, *got);
            }
        }
        if (name == "docProps/core.xml") text = WithoutTimes(text);
        parts.emplace_back(name, std::move(text));
    }
    return parts;
}

}  // namespace listview::testing
