/*
 * Writes the notes of a run as CSV lines of four fields, the header going out in the constructor
 * so that it stands above the first note.
 */
#include "classlist/notes_csv.h"

#include <charconv>

namespace classlist {

NotesCsv::NotesCsv(ByteSink& sink, bool decimalComma)
    : writer_(sink, CsvLayout{.delimiter = decimalComma ? ';' : ','}) {
    const Cell header[] = {
        {.text = "Line"}, {.text = "Kind"}, {.text = "Column"}, {.text = "Text"}};
    writer_.header(Row{.cells = header, .line = 1}, {});
}

void NotesCsv::note(std::size_t line, NoteKind kind, std::size_t /*column*/, std::string_view name,
                    std::string_view text) {
    // A 64-bit line number has at most 20 digits, so 24 characters hold it.
    char number[24];
    const std::string_view lineText(number,
                                    std::to_chars(number, number + sizeof number, line).ptr);
    const Cell cells[] = {
        {.text = lineText}, {.text = NameOf(kind)}, {.text = name}, {.text = text}};
    writer_.row(Row{.cells = cells, .line = line}, {});
}

}  // namespace classlist
