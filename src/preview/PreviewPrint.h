#pragma once

#include <vector>

#include "report/PreparedReport.h"

class QPrinter;

namespace preview {

// Pages (from 0) that `printer`'s range selects out of `pageCount`; `currentPage` (from 0) serves
// the "current page" range.
std::vector<int> pagesToPrint(const QPrinter& printer, int pageCount, int currentPage);

// Prints the selected pages of `report` on `printer`, each at 100 % scale on its own paper size
// (full page, no fitting), repeating copies when the printer cannot. Returns the pages sent.
// Throws std::runtime_error when the printer cannot be started.
int printReport(const report::PreparedReport& report, QPrinter& printer, int currentPage);

}  // namespace preview
