#pragma once

#include <QAbstractTableModel>

namespace listview {
class ClassListSession;
}

namespace kestavo {

// The graded class list of a session as a table, for a QTableView that asks
// only for the rows it shows: nothing is kept here, every cell is asked of
// the session when it is drawn or read. Row headers are the rows' lines in
// the file, which the notes name.
class ClassListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ClassListModel(const listview::ClassListSession& session, QObject* parent = nullptr);

    // The session shows another list, or the same graded again.
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const listview::ClassListSession& session_;
};

}  // namespace kestavo
