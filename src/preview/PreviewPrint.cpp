#include "PreviewPrint.h"

#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <stdexcept>

#include "report/PagePainter.h"

namespace preview {

std::vector<int> pagesToPrint(const QPrinter& printer, int pageCount, int currentPage) {
    std::vector<int> pages;
    switch (printer.printRange()) {
        case QPrinter::CurrentPage:
            if (currentPage >= 0 && currentPage < pageCount) pages.push_back(currentPage);
            break;
        case QPrinter::PageRange: {
            const QPageRanges ranges = printer.pageRanges();
            for (int i = 0; i < pageCount; ++i)
                if (ranges.isEmpty() || ranges.contains(i + 1)) pages.push_back(i);
            break;
        }
        case QPrinter::AllPages:
        case QPrinter::Selection:
            for (int i = 0; i < pageCount; ++i) pages.push_back(i);
            break;
    }
    return pages;
}

int printReport(const report::PreparedReport& report, QPrinter& printer, int currentPage) {
    const std::vector<int> selected = pagesToPrint(printer, report.pageCount(), currentPage);
    if (selected.empty()) return 0;

    // A printer that makes copies itself gets the pages once.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    std::vector<int> order;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            order.insert(order.end(), selected.begin(), selected.end());
    } else {
        for (int page : selected) order.insert(order.end(), copies, page);
    }

    printer.setFullPage(true);
    printer.setPageLayout(report::pageLayoutFor(report.pages[order.front()]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Não foi possível iniciar a impressão na impressora \"" +
                                 printer.printerName().toStdString() + "\".");
    int sent = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const report::PreparedPage& page = report.pages[order[i]];
        if (i > 0) {
            printer.setPageLayout(report::pageLayoutFor(page));
            if (!printer.newPage()) break;
        }
        painter.save();
        const double pxPerMm = printer.resolution() / 25.4;
        painter.scale(pxPerMm, pxPerMm);
        report::paintPage(painter, page, report.fonts);
        painter.restore();
        ++sent;
    }
    painter.end();
    return sent;
}

}  // namespace preview
