#include "TableDataSource.h"

namespace print {

TableDataSource::TableDataSource(QString name, store::Table& table)
    : m_name(std::move(name)), m_table(table) {}

QString TableDataSource::fieldValue(const QString& field, bool& found) const {
    const int index = m_table.findField(field.toStdString());
    found = index >= 0;
    if (!found || !m_table.isActive() || m_table.isEmpty()) return {};
    return QString::fromStdString(m_table.fieldAt(index).asString());
}

void TableDataSource::toEnd() {
    if (!m_table.isActive() || m_table.isEmpty()) return;
    m_table.Last();
    m_table.Next();
}

}  // namespace print
