// Lays out 10,000 bet cards (3,334 pages) from memory and writes them as PDF.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "Figure.h"
#include "print/CardLayout.h"
#include "report/LayoutBuilder.h"
#include "report/MemoryDataSource.h"
#include "report/PagePainter.h"
#include "report/Report.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string filter = argc > 1 ? argv[1] : "";
    if (!bench::wanted(filter, "report_")) return 0;

    QStringList fields;
    for (int n = 1; n <= 60; ++n) fields << QStringLiteral("C%1").arg(n);
    report::MemoryDataSource cards(QStringLiteral("PreechDataSet"), fields);
    std::mt19937 rng(20240601);
    std::vector<int> numbers(60);
    const QString mark = QStringLiteral("*");
    for (int card = 0; card < 10000; ++card) {
        std::iota(numbers.begin(), numbers.end(), 1);
        std::shuffle(numbers.begin(), numbers.end(), rng);
        QStringList row;
        for (int n = 0; n < 60; ++n) row << QString();
        for (int j = 0; j < 6; ++j) row[numbers[static_cast<size_t>(j)] - 1] = mark;
        cards.addRow(row);
    }
    report::Report rep;
    rep.setDefinition(print::cardLayout());
    rep.addDataSource(&cards);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));

    const double t0 = bench::now();
    report::LayoutBuilder builder(rep);
    builder.step();
    const double tFirst = bench::now();
    builder.run();
    const report::PreparedReport pages = builder.takeResult();
    report::exportPdf(pages, pdf);
    const double tEnd = bench::now();
    if (pages.pageCount() != 3334) {
        std::fprintf(stderr, "expected 3334 pages, got %d\n", pages.pageCount());
        return 1;
    }
    if (bench::wanted(filter, "report_first_page_ms"))
        bench::figure("report_first_page_ms", (tFirst - t0) * 1000, "ms");
    if (bench::wanted(filter, "report_pdf_10k_cards_s"))
        bench::figure("report_pdf_10k_cards_s", tEnd - t0, "s");
    if (bench::wanted(filter, "report_peak_mb"))
        bench::figure("report_peak_mb", bench::peakMb(), "MB");
    return 0;
}
