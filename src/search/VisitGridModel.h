#pragma once

#include "search/VisitSearch.h"

#include <QAbstractTableModel>

namespace kest {

// The rows of the last search for the result grid. Holds the texts once; the view asks only
// for the cells it paints, so tens of thousands of rows scroll smoothly.
class VisitGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit VisitGridModel(QObject *parent = nullptr);

    // Replaces whatever the grid showed by the rows and headings of a search.
    void setResult(SearchResult result);
    // Empties every cell, the headings included; the rows and columns stay.
    void clearTexts();
    bool isBlank() const { return m_blank; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    SearchResult m_result;
    bool m_blank = false;
};

} // namespace kest
