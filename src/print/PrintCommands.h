#pragma once

#include <QString>

#include "store/Table.h"

class QWidget;

namespace report {
class Report;
}

namespace print {

// Template of the bet list, read from the program directory at every print.
inline constexpr const char* kListTemplate = "print_tavo.fr3";
// Template of the bet cards, read from the program directory at every print.
inline constexpr const char* kCardTemplate = "preenche2.fr3";

// "Imprimir" (`Button2Click`): loads `caminho` + "print_tavo.fr3" (a missing file leaves an empty
// definition and is no error) and shows the report in front of `parent` until the preview closes.
// A template that cannot be read throws its error; the preview does not open.
void imprimir(report::Report& report, const QString& caminho, QWidget* parent);

// "Preencher" (`PreencherButtonClick`): fills `cardTable` from `bets` (PreencheMarcas), loads
// `caminho` + "preenche2.fr3" and shows the report. The bets' views, suspended by the fill, are
// resumed exactly once on every way out; a failing fill, load or show throws after that.
void preencher(report::Report& report, store::Table& bets, store::Table& cardTable,
               const QString& caminho, QWidget* parent);

}  // namespace print
