#pragma once

#include "classlist/summary.h"

#include <QWidget>

#include <optional>

namespace kestavo {

// The grades of one mark column's summary as bars, A+ to F, each with its
// count above it, as a workbook's Summary sheet charts them. To assistive
// tools it is a chart named for its column, whose description gives each
// bar in words.
class GradeChart : public QWidget {
    Q_OBJECT

  public:
    explicit GradeChart(QWidget* parent = nullptr);

    void setSummary(const QString& column, const std::optional<classlist::Summary>& summary);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<classlist::Summary> summary_;
};

}  // namespace kestavo
