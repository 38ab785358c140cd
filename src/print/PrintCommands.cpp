#include "PrintCommands.h"

#include "CardMarks.h"
#include "CardPrinting.h"
#include "TemplateLookup.h"
#include "preview/ReportShow.h"
#include "report/Report.h"
#include "store/ViewsGuard.h"

namespace print {

void loadList(report::Report& report, const QString& caminho) {
    report.LoadFromFile(templatePath(caminho, QLatin1String(kListTemplate)), false);
}

void loadCards(report::Report& report, store::Table& bets, store::Table& cardTable,
               const QString& caminho, store::ViewsGuard& resume) {
    // The fill suspends the bets' views once, also when it fails, except when it fails before
    // that: on a closed card mark table. Whether it suspended is read from the table when the
    // views were running before; under an outer suspension the card table's state tells.
    const bool wasSuspended = bets.controlsDisabled();
    const bool cardTableOpen = cardTable.isActive();
    try {
        PreencheMarcas(bets, cardTable);
    } catch (...) {
        if (wasSuspended ? cardTableOpen : bets.controlsDisabled()) resume.adopt();
        throw;
    }
    resume.adopt();
    report.LoadFromFile(templatePath(caminho, QLatin1String(kCardTemplate)), false);
}

void imprimir(report::Report& report, const QString& caminho, QWidget* parent) {
    loadList(report, caminho);
    preview::ShowReport(report, parent, true);
}

void preencher(report::Report& report, store::Table& bets, store::Table& cardTable,
               const QString& caminho, QWidget* parent) {
    store::ViewsGuard resume(bets, store::ViewsGuard::Start::Later);
    loadCards(report, bets, cardTable, caminho, resume);
    const preview::PreviewExtras extras = cardPreviewExtras();
    preview::ShowReport(report, parent, true, nullptr, &extras);
}

}  // namespace print
