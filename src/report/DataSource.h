#pragma once

#include <QString>
#include <QtGlobal>

namespace report {

// A named row source a report walks: first(), then next() until eof(). Fields are read
// from the current row by name. The report never owns a data source.
class DataSource {
public:
    virtual ~DataSource() = default;

    // Name by which templates find the source (matched without regard to letter case).
    virtual QString name() const = 0;
    // True when the source can be walked.
    virtual bool isOpen() const = 0;
    // Makes the source walkable; may throw std::runtime_error with a user-readable text.
    virtual void open() = 0;
    // Moves to the first row; eof() is then true only for an empty source.
    virtual void first() = 0;
    // Moves to the next row; past the last row it stays on the last row and eof() turns true.
    virtual void next() = 0;
    // True when there is no current row to print (empty source, or next() went past the last row).
    virtual bool eof() const = 0;
    // Text of field `field` in the current row; `found` says whether the source offers the field.
    virtual QString fieldValue(const QString& field, bool& found) const = 0;

    // How many rows a walk from first() visits; -1 when the source cannot tell. Only for showing
    // how far a report is.
    virtual qint64 walkRows() const { return -1; }
    // Leaves the source as a walk that went on to the end would: past its last row, eof() true.
    // For a report that was given up part-way.
    virtual void toEnd() {
        while (!eof()) next();
    }
};

}  // namespace report
