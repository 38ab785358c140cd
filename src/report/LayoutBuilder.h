#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "PreparedReport.h"

namespace report {

class Report;

// Lays a report's definition out into prepared pages, a page at a time, so that a preview can
// show the first page of a long report at once. Each master data band walks its data source
// (opened when closed, from first() to eof(), left open on its last row) and places one band per
// row; a band that no longer fits above the page footer starts a new page. Problems (unknown data
// sources, fields or references, a source that fails to open) are collected, never thrown; what
// could be built is kept. The report and its data sources must outlive the builder and stay
// unchanged while it runs.
class LayoutBuilder {
public:
    // Most characters of text one page holds; what a page's cells would add beyond it is left
    // out and reported once (cells are bounded too, see TextTemplate::kMaxChars).
    static constexpr qsizetype kMaxPageChars = 1000000;

    // Prepares to lay out `report`'s current definition; nothing is walked yet.
    explicit LayoutBuilder(Report& report);
    ~LayoutBuilder();
    LayoutBuilder(const LayoutBuilder&) = delete;
    LayoutBuilder& operator=(const LayoutBuilder&) = delete;

    // Lays out until one more page is finished or the report ends; returns false once done.
    bool step();
    // Steps to the end.
    void run();
    // True when every page is made and [TotalPages] is resolved.
    bool done() const;
    // Pages finished so far. Until done(), a [TotalPages] reads as "…".
    const PreparedReport& result() const;
    // Moves the pages out; the builder is spent afterwards.
    PreparedReport takeResult();
    // Problems found so far, each once, in the order found.
    const QStringList& problems() const;
    // How far the build is: data rows laid out so far, and of how many in all (-1 when a data
    // source cannot tell its rows).
    qint64 rowsDone() const;
    qint64 rowsInAll() const;
    // Gives the build up: every data source it has walked is left as a whole walk leaves it.
    void abandon();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// What prepare() gives: the pages and the problems met while making them.
struct PrepareResult {
    PreparedReport report;  // the pages
    QStringList problems;   // collected problems; empty when all went well
};

// Lays out `report` to the end in one go.
PrepareResult prepare(Report& report);

// Problems an error box lists one per line; the rest are counted in a last line, so that a
// template of thousands of faults gives a box a person can read.
inline constexpr qsizetype kMaxProblemLines = 50;

// The error box text for `problems`: "Ocorreram os seguintes erros:" and one problem per line,
// the first kMaxProblemLines of them and then "… e mais N problemas.".
QString problemsText(const QStringList& problems);

}  // namespace report
