#include "TableDataSource.h"

namespace print {

TableDataSource::TableDataSource(QString name, store::Table& table)
    : m_name(std::move(name)), m_table(table) {}

QString TableDataSource::fieldValue(const QString& field, bool& found) const {
    const int index = m_table.FindField(field.toStdString());
    found = index >= 0;
    if (!found || !m_table.Active() || m_table.IsEmpty()) return {};
    return QString::fromStdString(m_table.fieldAt(index).asString());
}

}  // namespace print
