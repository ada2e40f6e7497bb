#include "search/VisitGridModel.h"

namespace kest {

VisitGridModel::VisitGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void VisitGridModel::setResult(SearchResult result)
{
    beginResetModel();
    m_result = std::move(result);
    m_blank = false;
    endResetModel();
}

void VisitGridModel::clearTexts()
{
    if (m_blank)
        return;
    m_blank = true;
    if (columnCount() == 0)
        return;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int VisitGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_result.rowCount();
}

int VisitGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_result.columnCount();
}

QVariant VisitGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (m_blank)
        return QString();
    return m_result.cell(index.row(), index.column());
}

QVariant VisitGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    return m_blank ? QString() : m_result.headings.at(section);
}

Qt::ItemFlags VisitGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace kest
