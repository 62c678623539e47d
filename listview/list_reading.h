#pragma once

// Reading a class list into a table, a few rows at a time, so that a window
// on one thread stays alive while a large list is read, shows how far it
// has come, and can stop it. The rows come through the class-list
// library's own readers, as kestavo-grade reads them.

#include "classlist/failure.h"
#include "classlist/rows.h"
#include "listview/list_table.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace listview {

// A sheet of a workbook as it lists them.
struct Sheet {
    std::string name;
    bool hidden = false;
};

// What identifies a file's contents as they were read: the same file, of
// the same size, changed no later.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` now; none where it cannot be opened.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The sheets of the workbook at `path`, where it is still the file of
// `identity`; none where it lists none. An OpenDocument spreadsheet lists
// them only in its content, so this reads the whole of it.
std::vector<Sheet> ListSheets(const std::string& path, const FileIdentity& identity);

class ListReading {
  public:
    // Opens the class list and starts reading it: a CSV file, or the sheet
    // of a workbook named `sheet` (none: the first that is not hidden).
    static std::expected<std::unique_ptr<ListReading>, classlist::Failure> Open(
        const std::string& path, const std::optional<std::string>& sheet);
    ~ListReading();
    ListReading(const ListReading&) = delete;
    ListReading& operator=(const ListReading&) = delete;

    // Reads on for about `budget`; true once every row is read. A failure
    // ends the reading.
    std::expected<bool, classlist::Failure> step(std::chrono::nanoseconds budget);

    // How much of the file has been read, 0 to 1; none where that is not
    // known (a workbook's compressed rows).
    std::optional<double> progress() const;
    std::size_t rowsRead() const { return table_.size(); }
    bool workbook() const { return workbook_; }
    // The list's texts are read with decimal commas (a CSV list separated by ";").
    bool decimalComma() const { return decimalComma_; }
    const FileIdentity& identity() const { return identity_; }
    // Once read: the rows.
    ListTable takeTable() { return std::move(table_); }

  private:
    ListReading() = default;
    std::optional<classlist::Failure> readRows(std::chrono::steady_clock::time_point until);

    std::string path_;
    int fd_ = -1;
    FileIdentity identity_;
    bool workbook_ = false;
    bool decimalComma_ = false;
    std::unique_ptr<classlist::RowReader> reader_;
    bool rowsDone_ = false;
    std::size_t bytesSeen_ = 0;  // the rows' texts and the separators between them
    ListTable table_;
};

}  // namespace listview
