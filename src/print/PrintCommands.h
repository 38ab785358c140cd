#pragma once

#include <QString>

#include "store/Table.h"

class QWidget;

namespace report {
class Report;
}

namespace print {

// Template of the bet list, read at every print (see templatePath()).
inline constexpr const char* kListTemplate = "print_tavo.fr3";
// Template of the bet cards, read at every print (see templatePath()).
inline constexpr const char* kCardTemplate = "preenche2.fr3";

// "Imprimir" (`Button2Click`): loads "print_tavo.fr3", the user's copy or else the one in
// `caminho` (a missing file leaves an empty definition and is no error), and shows the report in
// front of `parent` until the preview closes. A template that cannot be read throws its error;
// the preview does not open.
void imprimir(report::Report& report, const QString& caminho, QWidget* parent);

// "Preencher" (`PreencherButtonClick`): fills `cardTable` from `bets` (PreencheMarcas), loads
// "preenche2.fr3" (the user's copy, or else the one in `caminho`) and shows the report, with
// "Calibrar impressora…" in the preview and the chosen printer's stored correction applied to
// its prints. The bets' views, suspended by the fill, are resumed exactly once on every way out;
// a failing fill, load or show throws after that.
void preencher(report::Report& report, store::Table& bets, store::Table& cardTable,
               const QString& caminho, QWidget* parent);

}  // namespace print
