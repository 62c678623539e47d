// The page's class-list module: the class-list view's core (listview/)
// behind the page's script, loaded only when a list is opened. The script
// hands texts in through the buffer (inputAt, after reserve) and reads what
// a call gives from the output (outputAt, outputLength): the state of the
// view as JSON, and rows of the table as JSON. The files are the script's
// own, in memory, reached through WASI: the list handed in, and the saved
// list, which the script offers as a download.
#include "classlist/messages.h"
#include "listview/class_list_session.h"
#include "listview/list_texts.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

listview::ClassListSession session;
std::string input, output;

// -- JSON ---------------------------------------------------------------------

void Quoted(std::string& json, std::string_view text) {
    json += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            constexpr char kHex[] = "0123456789abcdef";
            json += "\\u00";
            json += kHex[byte >> 4];
            json += kHex[byte & 15];
        } else {
            json += c;
        }
    }
    json += '"';
}

void Number(std::string& json, double value) {
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    json.append(digits, written.ptr);
}

void Count(std::string& json, std::size_t value) {
    json += std::to_string(value);
}

void Key(std::string& json, std::string_view key) {
    if (json.back() != '{') json += ',';
    Quoted(json, key);
    json += ':';
}

template <typename Each, typename List>
void Array(std::string& json, const List& list, Each each) {
    json += '[';
    bool first = true;
    for (const auto& item : list) {
        if (!first) json += ',';
        first = false;
        each(item);
    }
    json += ']';
}

void OptionalCount(std::string& json, const std::optional<std::size_t>& value) {
    if (value)
        Count(json, *value);
    else
        json += "null";
}

// -- The state ----------------------------------------------------------------

const char* SourceName(listview::FullMarkChoice::Source source) {
    switch (source) {
        case listview::FullMarkChoice::Source::Number:
            return "number";
        case listview::FullMarkChoice::Source::Column:
            return "column";
        case listview::FullMarkChoice::Source::Row:
            break;
    }
    return "row";
}

const char* RoleName(listview::CellRole role) {
    switch (role) {
        case listview::CellRole::Result:
            return "result";
        case listview::CellRole::State:
            return "state";
        case listview::CellRole::Cell:
            break;
    }
    return "cell";
}

void Choices(std::string& json) {
    const listview::ListChoices& choices = session.choices();
    json += '{';
    Key(json, "sheet");
    if (choices.sheet)
        Quoted(json, *choices.sheet);
    else
        json += "null";
    Key(json, "headerLine");
    OptionalCount(json, choices.headerLine);
    Key(json, "marks");
    Array(json, choices.marks, [&](std::size_t mark) { Count(json, mark); });
    Key(json, "fullMark");
    json += '{';
    Key(json, "source");
    Quoted(json, SourceName(choices.fullMark.source));
    Key(json, "number");
    Quoted(json, choices.fullMark.number);
    Key(json, "column");
    Count(json, choices.fullMark.column);
    json += "}}";
}

void Summary(std::string& json, const classlist::ColumnSummary& column) {
    const classlist::Summary& figures = column.figures;
    const auto counts = [&](const std::vector<std::string>& names,
                            const std::vector<std::size_t>& numbers) {
        json += '[';
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) json += ',';
            json += '{';
            Key(json, "name");
            Quoted(json, names[i]);
            const std::size_t rows = i < numbers.size() ? numbers[i] : 0;
            Key(json, "rows");
            Count(json, rows);
            Key(json, "share");  // "A-plus: 3 rows, 10 %", in words a screen reader says
            Quoted(json, listview::BarDescription(names[i], rows, figures.graded));
            json += '}';
        }
        json += ']';
    };
    json += '{';
    Key(json, "column");
    Quoted(json, column.markColumn);
    Key(json, "graded");
    Count(json, figures.graded);
    Key(json, "noMark");
    Count(json, figures.noMark);
    Key(json, "excused");
    Count(json, figures.excused);
    Key(json, "notGraded");
    Count(json, figures.notGraded);
    Key(json, "grades");
    counts(figures.gradeLabels, figures.grades);
    Key(json, "classes");
    counts(figures.classTexts, figures.classes);
    Key(json, "figures");
    Quoted(json, classlist::PercentageFigures(figures));
    json += '}';
}

void Columns(std::string& json) {
    json += '[';
    for (std::size_t column = 0; column < session.columnCount(); ++column) {
        if (column > 0) json += ',';
        json += '{';
        Key(json, "name");
        Quoted(json, session.columnName(column));
        Key(json, "role");
        Quoted(json, RoleName(session.columnRole(column)));
        json += '}';
    }
    json += ']';
}

void State(std::string& json) {
    json = "{";
    Key(json, "busy");
    json += session.busy() ? "true" : "false";
    Key(json, "reading");
    json += session.reading() ? "true" : "false";
    Key(json, "generation");
    Count(json, session.generation());
    Key(json, "gradings");
    Count(json, session.gradings());
    Key(json, "status");
    Quoted(json, session.status());
    Key(json, "progress");
    if (const auto progress = session.progress())
        Number(json, *progress);
    else
        json += "null";
    Key(json, "message");
    if (session.message())
        Quoted(json, *session.message());
    else
        json += "null";
    Key(json, "hasList");
    json += session.hasList() ? "true" : "false";
    Key(json, "title");
    Quoted(json, session.title());
    Key(json, "path");
    Quoted(json, session.path());
    Key(json, "workbook");
    json += session.workbook() ? "true" : "false";
    Key(json, "sheets");
    Array(json, session.sheets(), [&](const listview::Sheet& sheet) {
        json += '{';
        Key(json, "name");
        Quoted(json, sheet.name);
        Key(json, "hidden");
        json += sheet.hidden ? "true" : "false";
        json += '}';
    });
    Key(json, "choices");
    Choices(json);
    Key(json, "headerNames");
    Array(json, session.headerNames(), [&](const std::string& name) { Quoted(json, name); });
    Key(json, "headerLine");
    OptionalCount(json, session.headerLine());
    Key(json, "fullMarkRowLine");
    OptionalCount(json, session.fullMarkRowLine());
    Key(json, "graded");
    json += session.graded() ? "true" : "false";
    Key(json, "announcement");
    Quoted(json, session.announcement());
    Key(json, "rowCount");
    Count(json, session.rowCount());
    Key(json, "columns");
    Columns(json);
    Key(json, "notes");
    Array(json, session.notes(), [&](const classlist::OutcomeNote& note) {
        json += '{';
        Key(json, "text");
        Quoted(json, note.text);
        Key(json, "mayBeWrong");
        json += note.mayBeWrong ? "true" : "false";
        json += '}';
    });
    Key(json, "summaries");
    Array(json, session.summaries(),
          [&](const classlist::ColumnSummary& column) { Summary(json, column); });
    json += '}';
}

// A row's standing in a cell, as a letter the script maps to a class.
char StandingLetter(listview::RowStanding standing) {
    using listview::RowStanding;
    switch (standing) {
        case RowStanding::Graded:
            return 'g';
        case RowStanding::MayBeWrong:
            return 'w';
        case RowStanding::NoMark:
            return 'n';
        case RowStanding::Excused:
            return 'e';
        case RowStanding::NotGraded:
            return 'x';
        case RowStanding::Other:
            break;
    }
    return 'o';
}

// -- The buffer's texts ---------------------------------------------------------

// The buffer's lines, "\n" between them.
std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::optional<std::size_t> CountOf(std::string_view text) {
    std::size_t value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The choices as the script writes them, a line each: "+" and the sheet's
// name (or "-" for none), the header's line (empty for none), the mark
// columns by number with commas between, the full mark's source, its
// number as typed, its column.
std::optional<listview::ListChoices> ChoicesOf(const std::vector<std::string>& lines) {
    if (lines.size() != 6) return std::nullopt;
    listview::ListChoices choices;
    if (lines[0].starts_with('+')) choices.sheet = lines[0].substr(1);
    if (!lines[1].empty()) choices.headerLine = CountOf(lines[1]);
    std::string_view marks = lines[2];
    while (!marks.empty()) {
        const std::size_t comma = marks.find(',');
        if (const auto mark = CountOf(marks.substr(0, comma))) choices.marks.push_back(*mark);
        marks = comma == std::string_view::npos ? std::string_view() : marks.substr(comma + 1);
    }
    using Source = listview::FullMarkChoice::Source;
    choices.fullMark.source = lines[3] == "number"   ? Source::Number
                              : lines[3] == "column" ? Source::Column
                                                     : Source::Row;
    choices.fullMark.number = lines[4];
    choices.fullMark.column = CountOf(lines[5]).value_or(0);
    return choices;
}

}  // namespace

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// A buffer of `length` bytes for the script to write a text into.
PAGE_EXPORT(reserve) char* Reserve(std::size_t length) {
    input.assign(length, '\0');
    return input.data();
}
PAGE_EXPORT(outputAt) const char* OutputAt() {
    return output.data();
}
PAGE_EXPORT(outputLength) std::size_t OutputLength() {
    return output.size();
}

// The view's state, into the output.
PAGE_EXPORT(state) void StateNow() {
    State(output);
}

// Opens the list the buffer names.
PAGE_EXPORT(open) void Open() {
    session.open(input);
}

// Reads on for `milliseconds`; 1 once nothing is left to do.
PAGE_EXPORT(step) int Step(int milliseconds) {
    return session.step(std::chrono::milliseconds(milliseconds)) ? 1 : 0;
}

PAGE_EXPORT(cancel) void Cancel() {
    session.cancel();
}

// The eleven boxes' texts, a line each, A+ down to D.
PAGE_EXPORT(setThresholds) void SetThresholds() {
    const std::vector<std::string> lines = Lines();
    if (lines.size() != grading::kPassingGradeCount) return;
    listview::Thresholds thresholds;
    for (std::size_t row = 0; row < thresholds.size(); ++row) thresholds[row] = lines[row];
    session.setThresholds(thresholds);
}

// The choices in the buffer (ChoicesOf); 0 where they do not read.
PAGE_EXPORT(choose) int Choose() {
    auto choices = ChoicesOf(Lines());
    if (!choices) return 0;
    session.choose(std::move(*choices));
    return 1;
}

// Rows `first` on, at most `count`, into the output: for each, its line,
// its cells' texts and a letter for each cell's standing.
PAGE_EXPORT(rows) void Rows(std::size_t first, std::size_t count) {
    output = "[";
    const std::size_t end = std::min(session.rowCount(), first + count);
    const std::size_t columns = session.columnCount();
    for (std::size_t row = first; row < end; ++row) {
        if (row > first) output += ',';
        output += '{';
        Key(output, "line");
        Count(output, session.line(row));
        Key(output, "cells");
        output += '[';
        for (std::size_t column = 0; column < columns; ++column) {
            if (column > 0) output += ',';
            Quoted(output, session.text(row, column));
        }
        output += ']';
        Key(output, "standing");
        output += '"';
        for (std::size_t column = 0; column < columns; ++column)
            output += StandingLetter(session.standing(row, column));
        output += "\"}";
    }
    output += ']';
}

// Saves the list graded as shown by the name in the buffer; the output says
// what happened, and the result is 1 where the file was written.
PAGE_EXPORT(save) int Save() {
    const auto saved = session.save(input);
    output = saved ? *saved : saved.error();
    return saved ? 1 : 0;
}
