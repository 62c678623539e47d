/*
 * Turns what a run reports into English: a Failure into one message, an Outcome into a list of
 * notes, and a Summary into text with bar charts. FailureMessage has Describe send the failure to
 * the function for its subject, which reads the failure's fields as that kind uses them; the same
 * field can be a row, a size or a flag. Spaces that must not end a line travel as kUnbroken until
 * the message is finished, when they become blanks again. OutcomeNotes passes one Said through the
 * Tell functions, so the order of those calls is the order of the notes, and each note carries a
 * flag for rows that may be graded wrong or not at all.
 */
#include "classlist/messages.h"

#include "classlist/grouping_points.h"
#include "grading/grading.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace classlist {
namespace {

// Counted in characters as Width counts them, not in bytes; on a message's first line the
// program's name takes part of it.
constexpr std::size_t kLineWidth = 80;

// The largest 64-bit value has 20 digits, so 24 characters hold it. to_chars writes no terminating
// zero, which is why the string is made from the start and the returned end.
std::string Number(std::size_t value) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Quotes and control characters inside the text stay as they are; a caller that shows a cell or a
// header passes it through Printable first.
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// A text as the terminal can show it: a control character, such as a NUL
// byte of a file, as "\x00".
std::string Printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 letters stay whole; what is below a blank,
        // and 0x7F (delete), is written out.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        constexpr char kHex[] = "0123456789ABCDEF";
        // The upper four bits give the first digit and the lower four the second: a line feed,
        // 0x0A, becomes the four characters \x0A.
        shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    return shown;
}

// ---------------------------------------------------------------------------
// Failures

std::string AtLine(std::size_t line) {
    return "line " + Number(line) + ": ";
}

// A row at or past the passing grades gives the failing grade's letter, so no number can index
// beyond the table. DescribeScale relies on this when it asks for a letter before it knows the
// kind.
std::string_view GradeLetter(std::size_t row) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    return row < grading::kPassingGradeCount ? scale.passingRows[row].letter
                                             : scale.failingRow.letter;
}

// The separator goes before each letter: none before the first, " and " before the last, a comma
// before the others, as in "A, B and C".
std::string PassingLetters() {
    std::string letters;
    for (std::size_t row = 0; row < grading::kPassingGradeCount; ++row)
        letters += (row == 0                                 ? ""
                    : row + 1 == grading::kPassingGradeCount ? " and "
                                                             : ", ") +
                   std::string(GradeLetter(row));
    return letters;
}

// Takes off blanks and tabs only; line breaks stay and are left for Printable to show. A text of
// nothing but blanks comes back empty, which ShellWord uses to tell a header without a name.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Once a first character is found, a last one exists too, so the length below cannot wrap
    // around.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The columns a text takes on a terminal: its UTF-8 characters.
std::size_t Width(std::string_view text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9 in UTF-8
    // and counts 1.
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A space that Wrapped never breaks at: inside a column's name, and in an
// option a message suggests. Printable texts hold no control character.
constexpr char kUnbroken = '\x1F';

}  // namespace

// `text` in lines of at most kLineWidth columns (a word longer than that
// alone on its line, whole), each after `indent` blanks but the first,
// which starts at `firstIndent`.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t firstIndent) {
    // Works word by word and measures before it writes. `column` is where the next character would
    // go, and it starts at firstIndent although those columns are not written here.
    std::string out;
    std::size_t column = firstIndent;
    // Tells that the current line has no word yet. The next word is then put down without a blank
    // before it and without asking whether it fits, so a word longer than a line cannot cause an
    // endless run of breaks.
    bool lineEmpty = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The 1 is the blank before the word. With 70 columns used, a word of 9 ends at column 80
        // and stays, while one of 10 goes to the next line.
        if (!lineEmpty && column + 1 + Width(word) > kLineWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        } else if (!lineEmpty) {
            // Two blanks in a row give an empty word between them, which gets a blank of its own,
            // so the double blank is kept within a line.
            out += ' ';
            ++column;
        }
        out += word;
        column += Width(word);
        lineEmpty = false;
        // Without a further blank the whole rest was the word, and removing all of it ends the
        // loop.
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
    // The marks become blanks only now that the breaks are set; done earlier, a column's name
    // could be split over two lines.
    std::replace(out.begin(), out.end(), kUnbroken, ' ');
    return out;
}

namespace {

// A message in lines of kLineWidth columns after the program's name; the
// lines after the first are indented.
std::string WrappedMessage(std::string_view text) {
    // The first line is taken to begin after the program's name and two more columns. They are
    // counted here but not written, so the caller has to print them in front.
    return Wrapped(text, 2, std::strlen(kProgramName) + 2);
}

// The result is not yet fit to show: it must still go through Wrapped, or through the replacement
// at the end of FailureMessage, to get its blanks back.
std::string Unbroken(std::string text) {
    std::replace(text.begin(), text.end(), ' ', kUnbroken);
    return text;
}

// A column's header as a message names it: quoted, printable, never broken.
std::string ColumnName(std::string_view text) {
    // Printable has to come before Unbroken. The other way round it would take the marks for
    // control characters and write each one out as \x1F.
    return Unbroken(Quoted(Printable(text)));
}

// A column as a shell takes it after an option: a header of plain
// characters as it is, another in double quotes, a blank one, or one with
// control characters, by number.
std::string ShellWord(const std::vector<std::string>& header, std::size_t column) {
    // at() throws for a column beyond the header; NoColumn checks the range before it calls.
    const std::string name = Trimmed(header.at(column));
    // Columns count from 0 inside and from 1 for the user, so a blank header in the third place
    // gives the word 3.
    if (name.empty() || Printable(name) != name) return Number(column + 1);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // strchr also finds the zero that ends its list, so a NUL byte would pass as plain here
        // and be escaped below; the comparison with Printable has already turned such names away.
        return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') || std::strchr("_.,:/+%@=-", c) != nullptr;
    });
    if (plain) return name;
    std::string quoted = "\"";
    for (const char c : name) {
        // These four keep a meaning for a shell inside double quotes, so each gets a backslash: a
        // header Max $ is given as "Max \$".
        if (std::strchr("\"\\$`", c) != nullptr) quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// What a run that found no column of its name says: every column of the
// header, and the option to give, with the most mark-like column.
std::string NoColumn(const Failure& failure) {
    const bool fullMark = failure.kind == Failure::Kind::UnknownFullMarkColumn;
    std::string text = (failure.line > 1 ? AtLine(failure.line) : std::string()) + "no column " +
                       ColumnName(failure.detail);
    if (failure.texts.empty()) {
        text += " in a header without columns";
    } else {
        text += "; the columns are ";
        for (std::size_t i = 0; i < failure.texts.size(); ++i)
            text += (i == 0 ? "" : ", ") + ColumnName(failure.texts[i]);
    }
    // The option is put together from the same flag as the words around it, so that the advice and
    // the example name the same one.
    const std::string option = fullMark ? "--full-mark-column" : "--mark";
    text += fullMark ? "; give the full marks' column with " + option
                     : "; give the marks' column with " + option;
    // count is the suggested column counted from 1, with 0 for none. The upper bound keeps the
    // lookup in ShellWord inside the header.
    if (failure.count > 0 && failure.count <= failure.texts.size()) {
        const std::string word = ShellWord(failure.texts, failure.count - 1);
        // A word that begins with a dash would read as another option if it stood alone, so it is
        // joined with "=": "--mark=-5". Unbroken keeps the option and its value on one line, ready
        // to be copied.
        text += ", e.g. " + Unbroken(option + (word.starts_with('-') ? "=" : " ") + word);
    } else if (fullMark) {
        text += ", or one full mark for every row with --full-mark";
    }
    return text;  // FailureMessage breaks it into lines
}

// Where a failure of a file's rows stands: "scale.csv, line 3: ".
std::string InFileAtLine(const Failure& failure) {
    // Without a file's name only the line is told, so the class list's own rows need no name in
    // front.
    return (failure.detail.empty() ? "" : failure.detail + ", ") + AtLine(failure.line);
}

std::string InputName(const std::string& input) {
    return input == "-" ? std::string("standard input") : input;
}

// The options' failures, the --full-mark text's among them.
std::string DescribeOptions(const Failure& failure) {
    using Kind = Failure::Kind;
    // Each test returns, and what passes them all gets the last return. A kind that Describe sends
    // here therefore needs a test of its own, or its bare detail becomes the message.
    const Kind kind = failure.kind;
    if (kind == Kind::ThresholdCount)
        return "--thresholds takes the 11 lowest marks of A+ down to D, not " +
               Number(failure.count);
    if (kind == Kind::Delimiter)
        return "--delimiter takes one character that can separate fields, or \"tab\", not " +
               Quoted(failure.detail);
    if (kind == Kind::NoHeaderColumnName)
        return "with --no-header, give columns by number, not " + Quoted(failure.detail);
    // This is the one group of messages that comes back with unbroken spaces in it, and the one
    // that FailureMessage may wrap.
    if (kind == Kind::UnknownColumn || kind == Kind::UnknownFullMarkColumn)
        return NoColumn(failure);
    if (kind == Kind::FullMarkNoNumber)
        return "--full-mark " + Quoted(failure.detail) + " holds no number";
    if (kind == Kind::FullMarkReadsZero)
        return "--full-mark " + Quoted(failure.detail) +
               " reads 0: nothing can be graded out of it";
    if (kind == Kind::FullMarkOutOfRange)
        return "--full-mark " + Quoted(failure.detail) + " is beyond the range of numbers";
    if (kind == Kind::FullMarkGoesOn)
        return "--full-mark " + Quoted(Printable(failure.detail)) +
               " goes on after its number; give the number alone";
    if (kind == Kind::FullMarkIsDate)
        return "--full-mark " + Quoted(failure.detail) + " is a date or a time, not a number";
    return failure.detail;  // Usage: the words say which options do not go together
}

// "column 3 and column 7", each with its header where that is not the name
// as given.
std::string NumberedColumns(const Failure& failure) {
    std::string list;
    // numbers and texts run side by side: texts[i] is the header of column numbers[i]. A list of
    // texts that is too short makes at() throw.
    const std::size_t count = failure.numbers.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Blanks around the names are ignored in the comparison, but case is not: for "Mark" in
        // columns 3 and 7, where the seventh reads "mark", the list is: column 3 and column 7
        // ("mark").
        const std::string header = Trimmed(failure.texts.at(i));
        list += (i == 0           ? ""
                 : i + 1 == count ? " and "
                                  : ", ") +
                std::string("column ") + Number(failure.numbers[i]) +
                (header == Trimmed(failure.detail) ? "" : " (" + Quoted(Printable(header)) + ")");
    }
    return list;
}

// The header's and the full marks' failures, found in the list's rows.
std::string DescribeColumns(const Failure& failure) {
    using Kind = Failure::Kind;
    const Kind kind = failure.kind;
    // Both kinds share one sentence and differ in the option and its purpose. The first of the
    // numbers serves as the example, not as a judgement of which column is right.
    if (kind == Kind::MarkColumnTwice || kind == Kind::FullMarkColumnTwice)
        return AtLine(failure.line) + Number(failure.numbers.size()) + " columns are named " +
               Quoted(Printable(failure.detail)) + ": " + NumberedColumns(failure) +
               "; give the one " +
               (kind == Kind::MarkColumnTwice ? "to grade" : "of the full marks") +
               " by its number, as " +
               (kind == Kind::MarkColumnTwice ? "--mark " : "--full-mark-column ") +
               Number(failure.numbers.at(0));
    // The line is used twice: as the place of the row, and as the value to give to --header-row
    // when the row is the header after all.
    if (kind == Kind::HeaderRowUnsure)
        return AtLine(failure.line) + "the row holds " + Quoted(Printable(failure.detail)) +
               " but may be a student's, not the header: it holds a number, or a row above it "
               "is as wide; give --header-row " +
               Number(failure.line) + " if it is the header, or the marks' column with --mark";
    // Here failure.line is the number the user gave, not a row that was found, so it stands after
    // the option's name and not as a place in the list.
    if (kind == Kind::HeaderRowMissing)
        return "--header-row " + Number(failure.line) + ": no row of the list starts at line " +
               Number(failure.line);
    if (failure.line == 0)  // NoFullMark, and no row of full marks
        return "give the full mark: --full-mark NUMBER, --full-mark-column COLUMN, or a row "
               "\"Out of\" under the header";
    // texts[0] is the cell as it stands in the row of full marks; an empty one is described in
    // words, since a pair of quotes with nothing between them would be easy to miss.
    const std::string& cell = failure.texts.at(0);
    return AtLine(failure.line) + "the row of full marks holds none for " +
           Quoted(Printable(failure.detail)) +
           (cell.empty() ? std::string(" (its cell is empty)")
                         : " (" + Quoted(Printable(cell)) + ")") +
           "; give the full mark with --full-mark";
}

// A file of the run, as a message names it: "the summary file \"s.csv\"".
std::string FileNamed(FileRole role, const std::string& shown) {
    // The switch has no default, so the compiler can warn when a role is added without words for
    // it.
    std::string what;
    switch (role) {
        case FileRole::Input:
            what = "the class list";
            break;
        case FileRole::Scale:
            what = "the scale file";
            break;
        case FileRole::Output:
            what = "the output";
            break;
        case FileRole::Summary:
            what = "the summary file";
            break;
        case FileRole::Notes:
            what = "the notes file";
            break;
    }
    // An empty name means a standard stream, and the role tells which. The comma at the end closes
    // the aside, as in: the class list, standard input, and the output "x.csv" are one file.
    if (shown.empty())
        return what + (role == FileRole::Input ? ", standard input," : ", standard output,");
    return what + " " + Quoted(shown);
}

// The input's, the output's and the output directory's failures.
std::string DescribeFiles(const Failure& failure) {
    using Kind = Failure::Kind;
    const Kind kind = failure.kind;
    // The words are copied into a string at once, as a later strerror call may overwrite its
    // buffer. With error 0 there is no reason to tell, and strerror's text for 0 would read like a
    // success.
    const std::string reason = failure.error != 0 ? std::strerror(failure.error) : "";
    const std::string input = failure.detail.empty() ? "the input" : failure.detail;
    if (kind == Kind::CannotRead) return "cannot read " + input + ": " + reason;
    if (kind == Kind::InputShortened)
        return "cannot read " + input + ": another program made it shorter while it was read";
    if (kind == Kind::CannotWrite)
        return "cannot write " + (failure.detail.empty() ? "the output" : failure.detail) + ": " +
               reason;
    if (kind == Kind::LinkNotFollowed)
        return "cannot write " + failure.detail +
               ": a link in a sticky directory that everyone may write is followed only if it is "
               "yours or the directory owner's";
    if (kind == Kind::WriteProtected)
        return failure.detail + " is write-protected (--force replaces it all the same)";
    if (kind == Kind::DirectoryNotWritable)
        return "cannot write in the directory " + failure.detail + ": " + reason;
    if (kind == Kind::OutputHeldOpen)
        return "cannot replace " + failure.detail +
               ": another program has it open; it is left as it was";
    if (kind == Kind::DeviceName)
        return Quoted(failure.detail) +
               " names a device of Windows, not a file: give the output another name (-o NUL "
               "throws it away)";
    if (kind == Kind::ReadOnlyLost)
        return "cannot replace " + failure.detail +
               ", and it could not be made read-only again: it holds what it held, but is no "
               "longer read-only";
    // The roles and the texts are pairs: roles.first belongs to texts[0], roles.second to
    // texts[1]. An empty text there stands for a standard stream, as FileNamed reads it.
    if (kind == Kind::FilesAreOne)
        return FileNamed(failure.roles.first, failure.texts.at(0)) + " and " +
               FileNamed(failure.roles.second, failure.texts.at(1)) +
               " are one file; give each its own, nothing is written";
    // An empty detail means that the output goes to standard output, which then has no name to
    // quote.
    return (failure.detail.empty() ? std::string("standard output")  // OutputIsInput
                                   : "the output " + Quoted(failure.detail)) +
           " is the input itself";
}

// What the CSV text holds that is not a class list's.
std::string DescribeCsvText(const Failure& failure, const std::string& input) {
    using Kind = Failure::Kind;
    const Kind kind = failure.kind;
    if (kind == Kind::UnterminatedQuote)
        return InFileAtLine(failure) + "a quoted field has no closing quote";
    if (kind == Kind::MisplacedQuote)
        return InFileAtLine(failure) +
               "a quote stands inside a field that is not quoted, or after a closing quote";
    if (kind == Kind::EmptyList) return "the class list is empty: no header";
    // The count is in bytes, and shifting by 20 divides by 1048576: 67108864 is told as 64 MiB. A
    // remainder is dropped.
    if (kind == Kind::RowTooLong)
        return InFileAtLine(failure) + "the row is longer than " + Number(failure.count >> 20) +
               " MiB or a million fields, the most a row may hold (a quote never closed, or no "
               "line ends?)";
    // Workbooks are read from files; a pipe cannot be read again from its start.
    if (kind == Kind::WorkbookAsCsv)
        return InputName(input) +
               " is a spreadsheet workbook, which is read from a file only: give its name, as in "
               "kestavo-grade class.xlsx";
    if (kind == Kind::NotText)
        return InputName(input) + " is " + failure.detail +
               ", not CSV text; save the class list as CSV";
    // What is left of the group comes here untested, so a new kind of CSV failure must be tested
    // above this return.
    return InFileAtLine(failure) +  // InvalidUtf16
           "the text is not valid UTF-16 (half a character, or an unpaired surrogate)";
}

// The sheets' names, each hidden one said to be.
std::string SheetList(const std::vector<std::string>& names,
                      const std::vector<std::size_t>& hidden = {}) {
    // `hidden` holds places in `names`, counted from 0. Left out, no sheet is marked, which suits
    // a list whose sentence already says what is true of all its sheets.
    std::string sheets;
    for (std::size_t i = 0; i < names.size(); ++i)
        sheets += (i == 0 ? "" : ", ") + Quoted(names[i]) +
                  (std::find(hidden.begin(), hidden.end(), i) != hidden.end() ? " (hidden)" : "");
    return sheets.empty() ? std::string("none") : sheets;
}

// What a workbook holds that is not read, and a build or an installation
// that cannot read workbooks.
std::string DescribeWorkbook(const Failure& failure, const std::string& input) {
    using Kind = Failure::Kind;
    const Kind kind = failure.kind;
    // Both pieces are made before the kind is known, to be shared by the messages below; a kind
    // that has no part or line simply does not use them.
    const std::string part = "the workbook's part " + failure.detail;
    const std::string where = failure.line != 0 ? " (line " + Number(failure.line) + ")" : "";
    // An empty detail means that no single part is at fault but the archive as a whole, so the
    // sentence must not speak of a part.
    if (kind == Kind::DamagedWorkbook)
        return failure.detail.empty()
                   ? std::string(
                         "the workbook is damaged or truncated: it is not a whole zip archive")
                   : "the workbook is damaged: " + part + " cannot be read" + where;
    if (kind == Kind::WorkbookTooLarge)
        return part + " expands beyond " + Number(failure.count >> 20) +
               " MiB, far beyond any class list; it is not read";
    if (kind == Kind::WorkbookEntity)
        return part + " declares XML entities" + where + ", which are never read";
    if (kind == Kind::NotAWorkbook)
        return "the zip archive holds no spreadsheet workbook (.xlsx or .ods)";
    // For this kind, numbers holds the places of the hidden sheets and texts all the names, so a
    // user who asked for a wrong name also learns which sheets are not shown.
    if (kind == Kind::MissingSheet)
        return "no sheet " + Quoted(failure.detail) + "; the workbook's sheets are " +
               SheetList(failure.texts, failure.numbers);
    if (kind == Kind::NoVisibleSheet)
        return "every sheet of the workbook is hidden: " + SheetList(failure.texts) +
               "; name the one to grade with --sheet";
    if (kind == Kind::SheetNameAmbiguous)
        return "--sheet " + Quoted(failure.detail) +
               " matches more than one sheet but for case: " + SheetList(failure.texts) +
               "; rename one of them, so that no two names differ only in case";
    if (kind == Kind::WorkbookRowTooLong)
        return "row " + Number(failure.line) + " of the sheet holds more than " +
               Number(failure.count >> 20) + " MiB of text, the most a row may hold";
    // The count is told as it is, not in MiB. The detail is the word for what is counted, and only
    // "characters" needs the addition that the limit is for one cell.
    if (kind == Kind::WorkbookLimit)
        return AtLine(failure.line) + "a workbook's sheet holds at most " + Number(failure.count) +
               " " + (failure.detail == "characters" ? "characters in a cell" : failure.detail) +
               "; write CSV instead";
    if (kind == Kind::SheetPastLimit)
        return AtLine(failure.line) + "the sheet holds values past " + Number(failure.count) + " " +
               failure.detail + ", the most a workbook's sheet holds; it is not read";
    if (kind == Kind::WorkbookSheets)
        return part + " lists more than " + Number(failure.count) +
               " sheets, far more than any workbook; it is not read";
    if (kind == Kind::WorkbookNesting)
        return part + " nests XML elements more than " + Number(failure.count) + " deep" + where +
               ", far deeper than any workbook; it is not read";
    if (kind == Kind::SharedStringsTooLarge)
        return part + " holds more shared strings than its size in the zip allows (over " +
               Number(failure.count >> 20) + " MiB of them); it is not read";
    if (kind == Kind::WorkbookEntityReference)
        return part + " refers to an XML entity that it does not declare" + where +
               ", so its text cannot be read";
    if (kind == Kind::WorkbookEncrypted)
        return input + " is encrypted (its part " + failure.detail +
               "): open it in a spreadsheet program and save it without a password";
    // The part is named only where one is known; the rest of the sentence holds for the whole
    // file.
    if (kind == Kind::WrittenWorkbookDamaged)
        return "cannot write the workbook" +
               (failure.detail.empty() ? std::string() : " (its part " + failure.detail + ")") +
               ": a temporary file of it came out cut short; is the disk full? Nothing is written";
    if (kind == Kind::WrittenWorkbookTooLarge)
        return "cannot write the workbook: with the results added it would be larger than 4 GiB "
               "or hold more than 65535 parts; write CSV instead";
    // count is a flag here and not an amount: 0 says that the part's encoding stands in the way,
    // another value that its XML prefixes do.
    if (kind == Kind::WorkbookNotCopied)
        return part +
               (failure.count == 0 ? " is not in UTF-8" : " binds its XML prefixes otherwise") +
               ", so the results cannot be added to a copy of the workbook; save it again in a "
               "spreadsheet program, or write CSV instead";
    if (kind == Kind::WorkbookModule)
        return "cannot load what reads and writes workbooks (reinstall kestavo): " + failure.detail;
    // The detail tells the two directions apart: "write" is about the output's format, and the
    // return below is about an input that cannot be read.
    if (failure.detail == "write")  // WorkbooksNotBuilt
        return "this build of kestavo-grade writes CSV only: name the output .csv, or give --to "
               "csv";
    return InputName(input) +
           " is a spreadsheet workbook; this build of kestavo-grade reads CSV only: save the "
           "class list as CSV";
}

// The lowest marks of the scale given, by --thresholds or in a scale file.
std::string DescribeScale(const Failure& failure) {
    using Kind = Failure::Kind;
    const Kind kind = failure.kind;
    // count is a row of the scale for the kinds that name a grade. GradeLetter takes any number,
    // so the letter can be made for the other kinds as well.
    const std::string grade(GradeLetter(failure.count));
    if (kind == Kind::LowestMarkNotANumber)
        return "the lowest mark of " + grade + ", " + Quoted(Printable(Trimmed(failure.detail))) +
               ", is not a number";
    if (kind == Kind::LowestMarkOutOfRange)
        return "the lowest mark of " + grade + ", " + Quoted(Trimmed(failure.detail)) +
               ", is beyond the range of numbers";
    // The count is the lower grade's row and count - 1 the one above it, whose lowest mark is
    // texts[0]. With count 1, the second grade is said to be above the first. Count 0 must not
    // come here: it has no row above, and the subtraction would wrap around.
    if (kind == Kind::LowestMarksRise)
        return "the lowest marks must not rise from A+ down to D: " + grade + " (" +
               Trimmed(failure.detail) + ") is above " +
               std::string(GradeLetter(failure.count - 1)) + " (" + Trimmed(failure.texts.at(0)) +
               ")";
    if (kind == Kind::ScaleFileHeader)
        return InFileAtLine(failure) + "a scale starts with the header \"Grade,Lowest mark\"";
    // The allowed letters are read from the scale in use, so the message cannot fall behind the
    // table.
    if (kind == Kind::ScaleFileGrade)
        return InFileAtLine(failure) + Quoted(failure.texts.at(0)) +
               " is not a grade of the scale, which are " + PassingLetters();
    if (kind == Kind::ScaleFileGradeTwice)
        return InFileAtLine(failure) + grade + " is given a second time";
    if (kind == Kind::ScaleFileGradeMissing)
        return failure.detail + " gives no lowest mark of " + grade;
    // The failing row's lowest mark follows from the row above it. The cell is shown as it was
    // typed, so that the user can find it in the file.
    if (kind == Kind::ScaleFileFailingRow)
        return InFileAtLine(failure) +
               "F is what lies below D, so its lowest mark is 0 or empty, not " +
               Quoted(Printable(Trimmed(failure.texts.at(0))));
    return InFileAtLine(failure) + "the row holds no lowest mark";  // ScaleFileRow
}

// A scale file of any shape, a preset and the rounding rule.
std::string DescribeOwnScale(const Failure& failure) {
    using Kind = Failure::Kind;
    const Kind kind = failure.kind;
    // Unlike at(), this gives a pair of empty quotes for a text that the failure does not hold, so
    // a message is still made instead of an exception.
    const auto text = [&failure](std::size_t i) {
        return Quoted(Printable(Trimmed(i < failure.texts.size() ? failure.texts[i] : "")));
    };
    // The same words serve a wrong rule in a scale file and one after --rounding, so both offer
    // the same choice.
    const std::string rules = "exact, half-up:N, half-even:N or down:N, with N from 0 to 6";
    if (kind == Kind::ScaleFileColumn)
        return InFileAtLine(failure) + "the header holds " + text(0) +
               " beside another column of points; a scale has one column of points (\"Points\" "
               "or a name of its own), \"Comment\" and \"Class\"";
    if (kind == Kind::ScaleFileLabelEmpty) return InFileAtLine(failure) + "the row names no grade";
    if (kind == Kind::ScaleFileLabelTwice)
        return InFileAtLine(failure) + text(0) + " is given a second time";
    if (kind == Kind::ScaleFileLowestMark)
        return InFileAtLine(failure) + "the lowest mark of " + text(0) + ", " + text(1) +
               ", is not a number";
    if (kind == Kind::ScaleFileLowestMarkRange)
        return InFileAtLine(failure) + "the lowest mark of " + text(0) + ", " + text(1) +
               ", is beyond the range of numbers";
    if (kind == Kind::ScaleFileBelowZero)
        return InFileAtLine(failure) + "the lowest mark of " + text(0) + ", " + text(1) +
               ", is below 0, where the bottom grade starts";
    if (kind == Kind::ScaleFilePoints)
        return InFileAtLine(failure) + "the points of " + text(0) + ", " + text(1) +
               ", are not a number";
    if (kind == Kind::ScaleFileControl)
        return InFileAtLine(failure) + text(1) +
               " holds a control character, such as a line break, which a grade's texts do not";
    if (kind == Kind::ScaleFileExtraCell)
        return InFileAtLine(failure) + "a cell beyond the header's columns holds " + text(1);
    // The texts do not come in the order of the sentence: texts[0] is the grade, texts[1] the mark
    // and texts[2] the other grade that has it. With B, 70 and C it reads: "B" has the lowest mark
    // of "C", "70".
    if (kind == Kind::ScaleFileSameLowestMark)
        return InFileAtLine(failure) + text(0) + " has the lowest mark of " + text(2) + ", " +
               text(1) + ", so that one of them could never be given";
    // Beyond the limit only "more than" is told, so the count need not be exact there. Below it, 1
    // is the one number that takes the singular; 0 reads "0 grades".
    if (kind == Kind::ScaleFileGradeCount)
        return failure.detail + " holds " +
               (failure.count > grading::kMostGrades ? "more than " + Number(grading::kMostGrades)
                                                     : Number(failure.count)) +
               (failure.count == 1 ? " grade" : " grades") + "; a scale has 2 to " +
               Number(grading::kMostGrades);
    if (kind == Kind::ScaleFileNoBottom)
        return failure.detail +
               ": no grade has the lowest mark 0; a scale's bottom grade starts at 0, and takes "
               "every mark below the others";
    // An empty text stands for a workbook; for other files the text itself says what the file is.
    if (kind == Kind::ScaleFileNotText)
        return failure.detail + " is " +
               (failure.texts.at(0).empty() ? std::string("a spreadsheet workbook")
                                            : failure.texts.at(0)) +
               ", not CSV text; a scale is read from CSV";
    if (kind == Kind::ScaleFileRounding)
        return InFileAtLine(failure) + text(0) + " is no rounding rule; give " + rules;
    if (kind == Kind::NoSuchRounding)
        return "--rounding takes " + rules + ", not " + Quoted(Printable(failure.detail));
    // Last of the group: whatever was not tested above is told as an unknown scale, so a new kind
    // must be placed before it.
    return "--scale " + Quoted(Printable(failure.detail)) +  // NoSuchScale
           " names no preset and no file; --list-scales lists the presets";
}

// Each kind goes to the words of its subject. Every kind is listed, so that
// -Wswitch names one that has none.
std::string Describe(const Failure& failure, const std::string& input) {
    using Kind = Failure::Kind;
    // There is no default, which would silence the warning about a kind that is missing. Being
    // listed only picks the function: that function has to test for the kind too, or it gives the
    // words of its last return.
    switch (failure.kind) {
        case Kind::Usage:
        case Kind::ThresholdCount:
        case Kind::Delimiter:
        case Kind::NoHeaderColumnName:
        case Kind::UnknownColumn:
        case Kind::UnknownFullMarkColumn:
        case Kind::FullMarkNoNumber:
        case Kind::FullMarkReadsZero:
        case Kind::FullMarkOutOfRange:
        case Kind::FullMarkGoesOn:
        case Kind::FullMarkIsDate:
            return DescribeOptions(failure);
        case Kind::MarkColumnTwice:
        case Kind::FullMarkColumnTwice:
        case Kind::HeaderRowUnsure:
        case Kind::HeaderRowMissing:
        case Kind::NoFullMark:
            return DescribeColumns(failure);
        case Kind::OutputIsInput:
        case Kind::CannotRead:
        case Kind::CannotWrite:
        case Kind::InputShortened:
        case Kind::LinkNotFollowed:
        case Kind::WriteProtected:
        case Kind::DirectoryNotWritable:
        case Kind::OutputHeldOpen:
        case Kind::DeviceName:
        case Kind::ReadOnlyLost:
        case Kind::FilesAreOne:
            return DescribeFiles(failure);
        case Kind::UnterminatedQuote:
        case Kind::MisplacedQuote:
        case Kind::EmptyList:
        case Kind::RowTooLong:
        case Kind::NotText:
        case Kind::WorkbookAsCsv:
        case Kind::InvalidUtf16:
            return DescribeCsvText(failure, input);
        case Kind::DamagedWorkbook:
        case Kind::WorkbookTooLarge:
        case Kind::WorkbookEntity:
        case Kind::NotAWorkbook:
        case Kind::MissingSheet:
        case Kind::NoVisibleSheet:
        case Kind::SheetNameAmbiguous:
        case Kind::WorkbookRowTooLong:
        case Kind::WorkbookLimit:
        case Kind::SheetPastLimit:
        case Kind::WorkbookSheets:
        case Kind::WorkbookNesting:
        case Kind::SharedStringsTooLarge:
        case Kind::WorkbookEntityReference:
        case Kind::WorkbookEncrypted:
        case Kind::WrittenWorkbookDamaged:
        case Kind::WrittenWorkbookTooLarge:
        case Kind::WorkbookNotCopied:
        case Kind::WorkbooksNotBuilt:
        case Kind::WorkbookModule:
            // The input's name is passed on because some of these messages are about the file as a
            // whole, while others name only a part inside it.
            return DescribeWorkbook(failure, input);
        case Kind::LowestMarkNotANumber:
        case Kind::LowestMarkOutOfRange:
        case Kind::LowestMarksRise:
        case Kind::ScaleFileHeader:
        case Kind::ScaleFileGrade:
        case Kind::ScaleFileGradeTwice:
        case Kind::ScaleFileGradeMissing:
        case Kind::ScaleFileRow:
        case Kind::ScaleFileFailingRow:
            return DescribeScale(failure);
        case Kind::ScaleFileColumn:
        case Kind::ScaleFileLabelEmpty:
        case Kind::ScaleFileLabelTwice:
        case Kind::ScaleFileLowestMark:
        case Kind::ScaleFileLowestMarkRange:
        case Kind::ScaleFileBelowZero:
        case Kind::ScaleFilePoints:
        case Kind::ScaleFileExtraCell:
        case Kind::ScaleFileControl:
        case Kind::ScaleFileSameLowestMark:
        case Kind::ScaleFileGradeCount:
        case Kind::ScaleFileNoBottom:
        case Kind::ScaleFileRounding:
        case Kind::ScaleFileNotText:
        case Kind::NoSuchRounding:
        case Kind::NoSuchScale:
            return DescribeOwnScale(failure);
    }
    // Reached only with a value that is none of the enumerators, as each case above returns.
    return {};
}

// ---------------------------------------------------------------------------
// Notes: one line for each kind, never one for each row.

// What a finished run says, line by line.
struct Said {
    // The notes stand in the order in which they are told. Said is passed by reference, so that
    // each Tell function adds to the same list.
    std::vector<OutcomeNote> notes;
    void operator()(std::string text) { notes.push_back({std::move(text), false}); }
    // Rows that may be graded wrong, or not at all.
    void wrong(std::string text) { notes.push_back({std::move(text), true}); }
};

// The verb comes with the number: with "is" and "are", 1 gives "1 row is" and 3 gives "3 rows
// are". A count of 0 would read "0 rows", so callers test for it first.
std::string Rows(std::size_t count, const char* one, const char* many) {
    return Number(count) + (count == 1 ? " row " + std::string(one) : " rows " + std::string(many));
}

// "(lines 2, 3, 7–11, …)": a run of three or more lines as its first and last.
std::string Lines(const NoteLines& lines) {
    // The word follows the number of lines, not of runs: one run from 7 to 11 is still "lines".
    std::string text = lines.count == 1 ? "(line " : "(lines ";
    for (std::size_t i = 0; i < lines.runCount; ++i) {
        const NoteLines::Run& run = lines.runs[i];
        text += (i == 0 ? "" : ", ") + Number(run.first);
        // A run of two gains nothing from a dash, so 2 to 3 is written "2, 3". A run of one line
        // passes both tests and leaves just its first number.
        if (run.last == run.first + 1) text += ", " + Number(run.last);
        if (run.last > run.first + 1) text += "–" + Number(run.last);
    }
    // count goes on after the list of runs is full, so a count above keptRows means that further
    // lines exist which are not named; the dots say so.
    return text + (lines.count > lines.keptRows ? ", …)" : ")");
}

// Each text is a clause that fits after "not graded: ", without a capital or a full stop, since
// the line numbers follow it.
const char* Why(Ungraded why) {
    switch (why) {
        case Ungraded::FullMarkReadsZero:
            return "the full mark reads 0";
        case Ungraded::FullMarkOutOfRange:
            return "the full mark is beyond the range of numbers";
        case Ungraded::MarkOutOfRange:
            return "the mark is beyond the range of numbers";
        case Ungraded::PercentageOutOfRange:
            return "the percentage is beyond the range of numbers";
        case Ungraded::ThresholdOutOfRange:
            return "a lowest mark of the grades that it reaches is beyond the range of numbers";
        case Ungraded::RowTooShort:
            return "the row is too short to hold the mark and the full mark";
        case Ungraded::FullMarkIsDate:
            return "the full mark is a date or a time, not a number";
        case Ungraded::FullMarkNoResult:
            return "the full mark is a formula with no saved result";
    }
    return "";
}

// What makes the exit status 1: rows not graded, or perhaps graded wrong.
void TellFailedRows(Said& say, const ColumnOutcome& column, const std::string& in,
                    std::size_t fullMarkLine) {
    // A mark outside the range is a sign of trouble only where the full mark came from a row of
    // the list, because that row may have been a student's. With a full mark from elsewhere
    // TellNotes tells the same rows as an ordinary note, so they are told once.
    if (column.outside.count > 0 && column.fullMarkFromRow)
        say.wrong(Rows(column.outside.count, "has", "have") +
                  " a mark above the full mark of line " + Number(fullMarkLine) + " or below 0" +
                  in + " " + Lines(column.outside) +
                  (column.outside.count == 1 ? "; it is graded as the window grades it"
                                             : "; they are graded as the window grades them") +
                  ", but line " + Number(fullMarkLine) +
                  " may be a student's row, not one of full marks: then give the full mark with "
                  "--full-mark");
    // The index is turned into an Ungraded below, so the reasons must be numbered from 0 without
    // gaps up to kUngradedKinds. Each reason that has rows gives a note of its own.
    for (std::size_t kind = 0; kind < kUngradedKinds; ++kind) {
        const NoteLines& lines = column.ungraded[kind];
        if (lines.count > 0)
            say.wrong(Rows(lines.count, "is", "are") + " not graded" + in + ": " +
                      Why(Ungraded(kind)) + " " + Lines(lines));
    }
    // The note names the option that would change the reading, because the rows do have results,
    // only perhaps from half a number: "7,5" read up to the comma is 7.
    if (column.commaCut.count > 0)
        say.wrong(
            Rows(column.commaCut.count, "has", "have") +
            " a mark or full mark that a comma cut short" + in + " " + Lines(column.commaCut) +
            "; they are read up to the comma, and --decimal-comma reads it as the decimal point");
    if (column.goesOn.count > 0)
        say.wrong(
            Rows(column.goesOn.count, "has", "have") +
            " a mark or full mark that goes on after its number" + in + " " + Lines(column.goesOn) +
            (column.goesOn.count == 1
                 ? "; it is graded by the number it starts with, as the window grades it"
                 : "; they are graded by the numbers they start with, as the window grades them"));
    // These are counted as cells and not as rows, since the sentence is about what the cell holds;
    // the row itself stays in the list with empty results.
    if (const std::size_t dates = column.dates.count; dates > 0)
        say.wrong(
            Number(dates) + (dates == 1 ? " mark cell" : " mark cells") + in +
            (dates == 1 ? " is a date or a time, not a mark " : " are dates or times, not marks ") +
            Lines(column.dates) +
            (dates == 1 ? "; its results are left empty" : "; their results are left empty"));
    if (const std::size_t formulas = column.noResults.count; formulas > 0)
        say.wrong(Number(formulas) + (formulas == 1 ? " mark cell" : " mark cells") + in +
                  (formulas == 1 ? " is a formula" : " are formulas") + " with no saved result " +
                  Lines(column.noResults) +
                  ": open and save the workbook in a spreadsheet program, or export it as CSV");
    // Not tied to lines, since one --full-mark serves every row. The flag is set only with a
    // --full-mark text, so fullMark is read without a test.
    if (column.fullMarkCommaCut) {
        // The number shown is what the engine's own reader makes of the text, so the user sees
        // what the rows were graded with. "12,5" is shown as 12.
        const auto read = grading::ParseLeadingNumber(*column.fullMark);
        say.wrong(
            "--full-mark " + Quoted(*column.fullMark) + " is read up to its comma, as " +
            (read ? grading::FormatGeneral(*read) : std::string("0")) + in +
            ", so every row may be graded wrong; --decimal-comma reads the comma as the decimal "
            "point");
    }
}

// What --full-mark reads with its digits grouped: by points with decimal
// commas, by commas with the decimal point.
std::string FullMarkRead(std::string text, bool decimalComma) {
    // The order matters: the grouping points go before the comma becomes a point, else the two
    // could not be told apart. "1.234,5" becomes "1234,5" and then "1234.5". The text is the
    // function's own copy, so the outcome keeps what was typed.
    if (decimalComma) {
        DropGroupingPoints(text);
        std::replace(text.begin(), text.end(), ',', '.');
    } else {
        DropGroupingCommas(text);
    }
    // FormatGeneral writes the value back, so the note shows the number and not the cleaned text.
    const auto read = grading::ParseLeadingNumber(text);
    return read ? grading::FormatGeneral(*read) : std::string("0");
}

void TellGrouped(Said& say, const ColumnOutcome& column, const std::string& in, bool decimalComma) {
    // The example follows the same setting as the reading, so that the user sees the rule that was
    // applied to this run.
    const std::string grouping = decimalComma ? "grouping points, as \"1.234,5\" is 1234.5"
                                              : "grouping commas, as \"1,234.5\" is 1234.5";
    // The number told is that of the texts, not of the rows: a row's mark and its full mark can
    // each be one. The lines after it are those of the rows.
    if (column.groupedTexts > 0)
        say(Number(column.groupedTexts) +
            (column.groupedTexts == 1 ? " mark or full mark was" : " marks or full marks were") +
            " read with " + grouping + in + " " + Lines(column.grouped));
    if (column.fullMarkGrouped)
        say("--full-mark " + Quoted(*column.fullMark) + " is read with grouping " +
            (decimalComma ? "points" : "commas") + ", as " +
            FullMarkRead(*column.fullMark, decimalComma) + in);
}

// What became of a row's empty results: a mark column's are left empty, a
// course total's component counts as 0 or leaves the total.
std::string ComponentLeft(const ColumnOutcome& column, bool one, bool countsAsZero) {
    // Any column but a component has results of its own to leave empty. A component is only a part
    // of a total, so what matters there is the effect on that total.
    if (column.role != ColumnOutcome::Role::Component)
        return one ? "; its results are left empty" : "; their results are left empty";
    return std::string(countsAsZero ? "; it counts as 0 in " : "; it is left out of ") +
           (one ? "its total" : "their totals");
}

// Normal in a class list, and left out with --quiet.
void TellNotes(Said& say, const ColumnOutcome& column, const std::string& in, bool decimalComma) {
    // Grouped numbers come first; they tell how marks were read, and what follows tells what
    // became of rows.
    TellGrouped(say, column, in, decimalComma);
    using Role = ColumnOutcome::Role;
    const bool one = column.noMark.count == 1;
    // A total has no mark cell of its own, so its sentence gives the cause in its components. The
    // column is not named, as OutcomeNotes gives a total an empty `in`.
    if (column.noMark.count > 0 && column.role == Role::Total)
        say(Rows(column.noMark.count, "has", "have") + " no total " + Lines(column.noMark) +
            (one ? ": each of its components is excused or missing; its results are left empty"
                 : ": each of their components is excused or missing; their results are left "
                   "empty"));
    else if (column.noMark.count > 0)
        say(Rows(column.noMark.count, "has", "have") + " no mark" + in + " " +
            Lines(column.noMark) + ComponentLeft(column, one, !column.missingLeavesTotal));
    // The last argument is fixed to false: an excused mark is left out of the total even where a
    // missing one counts as 0.
    if (column.excused.count > 0)
        say(Rows(column.excused.count, "is", "are") + " excused" + in + " " +
            Lines(column.excused) + ComponentLeft(column, column.excused.count == 1, false));
    // The other half of the test in TellFailedRows: the two conditions exclude each other, so
    // these rows get either this note or the warning.
    if (column.outside.count > 0 && !column.fullMarkFromRow)
        say(Rows(column.outside.count, "has", "have") + " a mark above the full mark or below 0" +
            in + " " + Lines(column.outside) +
            (column.outside.count == 1 ? "; it is graded as the window grades it"
                                       : "; they are graded as the window grades them"));
    // Grades go by the exact percentage and not by the one shown. With a lowest mark of 70, a
    // value just below it can be shown as 70 and still get the grade below; the note explains what
    // would look like a mistake.
    if (const std::size_t rows = column.roundedUp.count; rows > 0)
        say(Rows(rows, "shows", "show") + " a percentage rounded up to a grade's lowest mark " +
            (rows == 1 ? "it does" : "they do") + " not reach" + in + " " +
            Lines(column.roundedUp) +
            (rows == 1 ? ": its grade is the one below, as the window gives it"
                       : ": their grade is the one below, as the window gives it"));
}

void TellLongerRows(Said& say, const NoteLines& longer, bool header) {
    // Nothing is said of 0 rows. `header` only picks the words, for a list without a header is
    // measured by its first row.
    if (longer.count == 0) return;
    say(Rows(longer.count, "is", "are") + " longer than " +
        (header ? "the header " : "the first row ") + Lines(longer) +
        (longer.count == 1 ? "; its extra fields follow the results"
                           : "; their extra fields follow the results"));
}

// A replaced file's other names keep what it held; NUL keeps nothing.
void TellWritten(Said& say, const WrittenFile& file) {
    // A discarded file has nothing that could keep an old content, so the function ends here and
    // says nothing of other names.
    if (file.discarded) {
        say(file.shown + " keeps nothing: " +
            (file.role == FileRole::Summary ? "the summary is"
             : file.role == FileRole::Notes ? "the notes are"
                                            : "the graded list is") +
            " thrown away");
        return;
    }
    // A file that was not discarded is taken to have at least one other name, as the sentence has
    // no form for none.
    const std::size_t others = file.otherNames;
    say(file.shown + " is replaced under this name only: " +
        (others == 1 ? std::string("its other name (a hard link) keeps")
                     : "its " + Number(others) + " other names (hard links) keep") +
        " what it held before");
}

// The header found below titles, and the row of full marks under it.
void TellHeader(Said& say, const Outcome& outcome) {
    // Both are needed: a header on top of the list has no rows above it to explain.
    if (outcome.headerFound && outcome.rowsAbove > 0)
        say("the header is line " + Number(outcome.headerLine) + "; " +
            (outcome.rowsAbove == 1 ? std::string("the row above it is written back as it is")
                                    : "the " + Number(outcome.rowsAbove) +
                                          " rows above it are written back as they are") +
            ", and not graded");
    const FullMarkRow& row = outcome.fullMarkRow;
    const std::string line = "line " + Number(row.line) + " (" + Quoted(row.label) + ")";
    const std::string kept = "; it is not graded, and counted in no figure";
    // Here the row was recognised but its numbers were not used, so only its being left out of the
    // grading is told.
    if (row.use == FullMarkRow::Use::Ungraded)
        say(line + " holds full marks, not a student's marks" + kept);
    // What remains after this is the row that supplied the full marks. A row graded as a student's
    // is told by TellFullMarkRowGraded.
    if (row.use != FullMarkRow::Use::FullMarks) return;
    // Holds pointers into outcome.columns instead of copies; the outcome is const and outlives
    // this call, so they stay valid.
    std::vector<const ColumnOutcome*> marked;  // not a course total's own
    for (const ColumnOutcome& column : outcome.columns)
        if (column.role != ColumnOutcome::Role::Total) marked.push_back(&column);
    // With a single column the name would add nothing, even if a total stands beside it, since
    // totals were left out of the count.
    if (marked.size() == 1) {
        say(line + " gives the full mark, " + marked[0]->fullMark.value_or("") + kept);
        return;
    }
    std::string marks;
    // The separator depends on whether something was written already. An example with two columns:
    // 40 for "Test 1", 60 for "Test 2".
    for (const ColumnOutcome* column : marked)
        marks += (marks.empty() ? "" : ", ") + column->fullMark.value_or("") + " for " +
                 Quoted(column->name);
    say(line + " gives the full marks: " + marks + kept);
}

// A row that reads as one of full marks but holds others than those given.
void TellFullMarkRowGraded(Said& say, const Outcome& outcome) {
    const FullMarkRow& row = outcome.fullMarkRow;
    // The counterpart of TellHeader: for one row at most one of the two speaks.
    if (row.use != FullMarkRow::Use::Graded) return;
    const std::string column = Quoted(outcome.columns.at(row.column).name);
    // Told as a possible error, because a row of full marks graded as a student's would also count
    // in the figures. The differing text is shown so that the user can decide which of the two it
    // is.
    say.wrong(
        "line " + Number(row.line) + " begins with " + Quoted(row.label) +
        " as a row of full marks does, but holds " +
        (row.ownFullMark
             ? "a full mark of its own, " + Quoted(row.differing) + ", for " + column
             : Quoted(row.differing) + " in " + column + ", which is not the full mark given") +
        ": it is graded as a student's row");
}

// The lines of a bar chart, one for each name: its count, its share of the
// graded rows, and a bar scaled to the largest count.
struct Line {
    std::string name;
    std::size_t count;
};

std::string Bars(const std::vector<Line>& lines, std::size_t graded) {
    constexpr std::size_t kBarWidth = 40;
    std::size_t largest = 0;
    // The largest count is needed before the first line is written, as each bar is measured
    // against it. Each call finds its own, so bars of two charts cannot be compared by length.
    for (const Line& line : lines) largest = std::max(largest, line.count);
    std::string text;
    for (const Line& line : lines) {
        // No graded rows give a share of 0 instead of a division by zero. Otherwise 1 of 3 is
        // 33.33 and is shown as 33.3 %.
        const double share =
            graded == 0 ? 0
                        : grading::RoundHalfEven(100.0 * double(line.count) / double(graded), 1);
        // Adding half of the largest count rounds to the nearest whole block. For 5 with a largest
        // count of 12 it is (200 + 6) / 12, so 17 blocks. A count of 1 beside 81 gives (40 + 40) /
        // 81, no block at all. With only zeros there is nothing to divide by.
        const std::size_t bar = largest == 0 ? 0 : (line.count * kBarWidth + largest / 2) / largest;
        // The name is filled up on the right and the numbers on the left, so that their last
        // characters line up. The two blanks before a bar are left out where none follows, so that
        // the line does not end in blanks.
        text += "  " + Padded(line.name, 13) + Padded(Number(line.count), 7, true) +
                Padded(PercentText(share), 9, true) + (bar > 0 ? "  " : "");
        // The block is several bytes long in UTF-8, so it is added as a string, once for each
        // step, and not as a repeated character.
        for (std::size_t i = 0; i < bar; ++i) text += "\u2588";
        text += "\n";
    }
    return text;
}

}  // namespace

std::string FailureMessage(const Failure& failure, const std::string& input, LineBreaks breaks) {
    std::string text = Describe(failure, input);
    // Only these messages list every column and can grow far beyond a line. Others stay on one
    // line on a terminal too.
    if (breaks == LineBreaks::Terminal && (failure.kind == Failure::Kind::UnknownColumn ||
                                           failure.kind == Failure::Kind::UnknownFullMarkColumn))
        return WrappedMessage(text);
    // Wrapped has already done this for the message returned above; here it is needed for a caller
    // that wants no line breaks, who would otherwise get control characters inside the columns'
    // names.
    std::replace(text.begin(), text.end(), kUnbroken, ' ');
    return text;
}

std::vector<OutcomeNote> OutcomeNotes(const Outcome& outcome, bool header) {
    // Collects across all calls below: first what concerns the files, then the header and the
    // rows, then each column in turn.
    Said say;
    for (const WrittenFile& file : outcome.written) TellWritten(say, file);
    TellHeader(say, outcome);
    TellFullMarkRowGraded(say, outcome);
    TellLongerRows(say, outcome.longerRows, header);
    for (const ColumnOutcome& column : outcome.columns) {
        // With one column it is clear which is meant. A total is not named either, but it does
        // count in the size, so a single component beside its total is named.
        const bool named = outcome.columns.size() > 1 && column.role != ColumnOutcome::Role::Total;
        const std::string in = named ? " in " + Quoted(column.name) : "";
        TellNotes(say, column, in, outcome.decimalComma);
        // The line of the full marks' row is passed along because a column knows only that its
        // full mark came from a row, not from which.
        TellFailedRows(say, column, in, outcome.fullMarkRow.line);
    }
    // notes is a member and not a local variable, so without the move the whole list would be
    // copied on return.
    return std::move(say.notes);
}

std::string PercentText(double value) {
    return grading::FormatGeneral(value) + " %";
}

std::string Padded(std::string text, std::size_t width, bool right) {
    // A text that fills the width or goes beyond it is returned whole, so a long grade name pushes
    // its line to the right but is never cut.
    if (text.size() >= width) return text;
    const std::string room(width - text.size(), ' ');
    return right ? room + text : text + room;
}

std::string PercentageFigures(const Summary& summary) {
    // lowest stands for all the figures: where it is set, highest and mean are read without a
    // test, so the three must be filled together. The median alone may be missing, and the
    // sentence then says why.
    if (!summary.lowest) return "none graded";
    return "lowest " + PercentText(*summary.lowest) + ", highest " + PercentText(*summary.highest) +
           ", mean " + PercentText(*summary.mean) + ", median " +
           (summary.median ? PercentText(*summary.median)
                           : std::string("left out (too many kinds beyond 0 % to 100 %)"));
}

std::string SummaryText(const std::string& column, const Summary& summary) {
    std::string text = "Summary of " + Quoted(column) + ": " + Number(summary.graded) +
                       " graded, " + Number(summary.noMark) + " no mark, " +
                       Number(summary.excused) + " excused, " + Number(summary.notGraded) +
                       " not graded\n";
    // grades and gradeLabels run side by side, one entry for each grade, and every grade gets a
    // line, also one that nobody reached, so the charts of two runs have the same rows.
    std::vector<Line> grades;
    for (std::size_t row = 0; row < summary.grades.size(); ++row)
        grades.push_back({summary.gradeLabels[row], summary.grades[row]});
    text += Bars(grades, summary.graded);
    // Built in the same way from the class bands and their texts; the shares are again of the
    // graded rows and not of those in some class.
    std::vector<Line> classes;
    for (std::size_t band = 0; band < summary.classes.size(); ++band)
        classes.push_back({summary.classTexts[band], summary.classes[band]});
    // A scale without classes has no second chart, and the text goes straight on to the counts.
    if (!classes.empty()) text += Bars(classes, summary.graded);
    // The rows without a grade stand below the charts because they are no part of the shares
    // above.
    return text + "  no mark " + Number(summary.noMark) + ", excused " + Number(summary.excused) +
           ", not graded " + Number(summary.notGraded) +
           "\n  percentage: " + PercentageFigures(summary) + "\n";
}

}  // namespace classlist
