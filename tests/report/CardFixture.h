#pragma once
// A card mark source like the window's `PreechDataSet`: fields C1..C60, "*" in marked boxes.

#include <QStringList>
#include <initializer_list>

#include "report/MemoryDataSource.h"

namespace testcards {

inline QStringList cardFields() {
    QStringList f;
    for (int n = 1; n <= 60; ++n) f << QStringLiteral("C%1").arg(n);
    return f;
}

inline QStringList marks(std::initializer_list<int> numbers) {
    QStringList row;
    for (int n = 1; n <= 60; ++n) row << QString();
    for (int n : numbers) row[n - 1] = QStringLiteral("*");
    return row;
}

inline QStringList allMarked() {
    QStringList row;
    for (int n = 1; n <= 60; ++n) row << QStringLiteral("*");
    return row;
}

}  // namespace testcards
