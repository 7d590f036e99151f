#pragma once

#include <QString>

#include <optional>

// The display text of one side of a case ("A, B, C": the parties' pieces
// joined by ", ", at most 100 characters) kept in step, piece by piece, with
// the parties added, changed and removed in the persons window.
namespace cases {

constexpr int DisplayTextLimit = 100;

// After adding a party with the piece p: appended after ", " (the piece alone
// when the text is empty), cut to 97 characters and "..." when longer than
// the limit; a text already at the limit stays as it is.
QString AppendDisplayPiece(const QString &text, const QString &piece);

// After changing the party at position k (1-based) of n: its piece replaced.
// Nothing when the commas of the text do not match the n parties.
std::optional<QString> ReplaceDisplayPiece(const QString &text, const QString &piece, int k, int n);

// After removing the party that was at position k (1-based), n parties now
// left: its piece taken out. Nothing when the commas do not match.
std::optional<QString> RemoveDisplayPiece(const QString &text, int k, int n);

} // namespace cases
