/*
 * Answers a table view's questions about a graded class list straight from the session: cell text,
 * spoken text, colours, font and alignment by role, and the headers of both directions. No copy of
 * the list is held, so the session must outlive the model, and refresh() must follow a change of
 * its rows or columns, or the view goes on with the old counts.
 */
#include "qt/class_list_model.h"

#include "listview/class_list_session.h"
#include "window/window_texts.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <limits>

namespace kestavo {
namespace {

using listview::RowStanding;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A row's background by how it stands, light enough under black text; its
// state column says the same in words.
std::optional<QColor> Background(RowStanding standing) {
    // Graded and Other rows give an empty optional; data() then leaves both background and text
    // colour to the view.
    switch (standing) {
        case RowStanding::NoMark:
            return QColor(0xFF, 0xF4, 0xC2);
        case RowStanding::Excused:
            return QColor(0xDD, 0xEB, 0xFF);
        case RowStanding::NotGraded:
            return QColor(0xFF, 0xD9, 0xD9);
        case RowStanding::MayBeWrong:
            return QColor(0xFF, 0xE6, 0xCC);
        case RowStanding::Graded:
        case RowStanding::Other:
            break;
    }
    return std::nullopt;
}

// Qt counts rows and columns in int. A count of 3,000,000,000 is reported as 2,147,483,647 instead
// of turning negative in the conversion.
int Clamped(std::size_t count) {
    return int(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

}  // namespace

ClassListModel::ClassListModel(const listview::ClassListSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

// The session has already changed when this runs, so nothing stands between the two calls. The
// reset makes the view ask for the counts anew and drops its current cell and selection.
void ClassListModel::refresh() {
    beginResetModel();
    endResetModel();
}

int ClassListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : Clamped(session_.rowCount());
}

int ClassListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Clamped(session_.columnCount());
}

QVariant ClassListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = std::size_t(index.row());
    const auto column = std::size_t(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return FromUtf8(session_.text(row, column));
        // Screen readers are handed each cell after its column's header, as
        // they read a whole row when the keyboard moves to it ("Grade (Test
        // 1): A-minus"), and the grades' signs as words, as in the grading
        // window: "A-minus" is said, where "A-" would be heard "A".
        case Qt::AccessibleTextRole:
            return FromUtf8(SpokenText(session_.columnName(column) + ": " +
                                       session_.text(row, column)));
        case Qt::BackgroundRole:
            if (const auto colour = Background(session_.standing(row, column)))
                return QBrush(*colour);
            return {};
        case Qt::ForegroundRole:
            // Coloured rows get black text whatever the palette: a dark theme's light text would
            // be hard to read on these pale backgrounds.
            if (Background(session_.standing(row, column))) return QBrush(Qt::black);
            return {};
        case Qt::FontRole:
            // Only the state cell turns italic, and it does so for Other rows too, which have no
            // background to set them apart.
            if (session_.columnRole(column) == listview::CellRole::State &&
                session_.standing(row, column) != RowStanding::Graded) {
                QFont font;
                font.setItalic(true);
                return font;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (session_.columnRole(column) == listview::CellRole::Result)
                return int(Qt::AlignCenter);
            return {};
        default:
            return {};
    }
}

QVariant ClassListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    if (section < 0) return {};
    if (orientation == Qt::Vertical) {
        if (std::size_t(section) >= session_.rowCount()) return {};
        const QString line = QString::number(session_.line(std::size_t(section)));
        return role == Qt::DisplayRole ? line : QStringLiteral("Line ") + line;
    }
    if (std::size_t(section) >= session_.columnCount()) return {};
    const std::string name = session_.columnName(std::size_t(section));
    return FromUtf8(role == Qt::DisplayRole ? name : SpokenText(name));
}

}  // namespace kestavo
