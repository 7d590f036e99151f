#pragma once

// The parameters of a statement: the names it uses (":Name"), the "?"
// markers they become in the text sent to the server, the values bound to
// them, and the area the values are sent in.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sql {

class Connection;
class Transaction;

class Parameters {
public:
    // Reads the named parameters of a statement's text: each ":Name"
    // becomes a "?" marker; colons inside quoted literals, quoted
    // identifiers and comments, and a colon followed by a space (": L", a
    // variable of an EXECUTE BLOCK) are left alone.
    void parse(const QString &text);
    bool parsed() const { return parsed_; }
    // The text with its markers, as sent to the server.
    const QString &markedText() const { return marked_; }
    // The upper-case name of each marker, in the order of the markers; a
    // name used twice holds two positions.
    const std::vector<QString> &positions() const { return positions_; }
    // Each name once, in the order of its first use.
    QStringList names() const;

    // Values by name, letter case ignored. A parameter without a value is
    // NULL. A text is refused at once when the connection's code page lacks
    // one of its characters.
    void set(const QString &name, const QString &value);
    void setNull(const QString &name);
    void setBlob(const QString &name, const QByteArray &bytes);
    // A whole number by the place of its marker (0 for the first), sent as
    // a 64-bit number (std::nullopt: NULL), with no look-up by name and no
    // check of a text; it stands before a value bound by name to that
    // marker. A place the statement has not is refused when bound.
    void setAt(int position, std::optional<qint64> value);
    // Drops every value.
    void clearValues()
    {
        values_.clear();
        positional_.clear();
    }
    // Drops the values and what was read of the text (the text changed).
    void reset();
    // Takes over the values bound to `other`.
    void copyValues(const Parameters &other)
    {
        values_ = other.values_;
        positional_ = other.positional_;
    }

    // Reads the kinds the server expects at the markers of a prepared
    // statement (`statement` is its handle).
    void describe(unsigned int *statement, Connection *connection);
    // Fills the area with the values bound: a text in the form the kind at
    // its position expects (checked here, so that the server's lenient
    // conversions store nothing nobody typed), a blob written anew in
    // `transaction`, or NULL. A value bound under a name the statement does
    // not use is refused.
    void bind(Connection *connection, Transaction *transaction);
    // The area sent with the statement; null when it has no parameters.
    void *area() const;

private:
    struct Value {
        enum Kind { Null, Text, Blob, Integer } kind = Null;
        QByteArray bytes; // encoded text or blob bytes
    };
    struct Positional {
        bool set = false;
        std::optional<qint64> value;
    };
    std::map<QString, Value> values_;    // by upper-case name
    std::vector<Positional> positional_; // by the place of the marker
    std::vector<QString> positions_;     // upper-case name of each marker
    std::vector<QString> sortedNames_;   // the same, sorted
    QString marked_;
    bool parsed_ = false;

    std::unique_ptr<char[]> area_; // XSQLDA of the parameters
    std::vector<char> buffer_;
    std::vector<short> nulls_;
    std::vector<short> types_; // the kinds the server described
    std::vector<short> scales_;
};

} // namespace sql
