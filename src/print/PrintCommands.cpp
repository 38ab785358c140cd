#include "PrintCommands.h"

#include "CardMarks.h"
#include "preview/ReportShow.h"
#include "report/Report.h"

namespace print {

namespace {

// Resumes the bets' views once when the command leaves, however it leaves.
class ResumeViews {
public:
    explicit ResumeViews(store::Table& table) : m_table(table) {}
    ~ResumeViews() {
        if (m_armed) m_table.EnableControls();
    }
    ResumeViews(const ResumeViews&) = delete;
    ResumeViews& operator=(const ResumeViews&) = delete;
    void arm() { m_armed = true; }

private:
    store::Table& m_table;
    bool m_armed = false;
};

}  // namespace

void imprimir(report::Report& report, const QString& caminho, QWidget* parent) {
    report.LoadFromFile(caminho + QLatin1String(kListTemplate), false);
    preview::ShowReport(report, parent, true);
}

void preencher(report::Report& report, store::Table& bets, store::Table& cardTable,
               const QString& caminho, QWidget* parent) {
    ResumeViews resume(bets);
    // The fill suspends the bets' views once, also when it fails, except when it fails before
    // that: on a closed card mark table. Whether it suspended is read from the table when the
    // views were running before; under an outer suspension the card table's state tells.
    const bool wasSuspended = bets.controlsDisabled();
    const bool cardTableOpen = cardTable.isActive();
    try {
        PreencheMarcas(bets, cardTable);
    } catch (...) {
        if (wasSuspended ? cardTableOpen : bets.controlsDisabled()) resume.arm();
        throw;
    }
    resume.arm();
    report.LoadFromFile(caminho + QLatin1String(kCardTemplate), false);
    preview::ShowReport(report, parent, true);
}

}  // namespace print
