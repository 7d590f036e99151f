#include "Partynames.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace cases {

namespace {

// ---------------------------------------------------------------- folding

// Ł and ł have no decomposition; every other Latin letter with a mark
// decomposes into its base letter and the mark.
char16_t foldChar(char16_t c)
{
    if (c == u'Ł' || c == u'ł')
        return u'l';
    const QChar ch(c);
    if (ch.decompositionTag() == QChar::Canonical) {
        const QString parts = ch.decomposition();
        if (!parts.isEmpty())
            return parts.at(0).toCaseFolded().unicode();
    }
    return ch.toCaseFolded().unicode();
}

// The folded form of every character up to the end of Latin Extended-B,
// which holds every letter of the register's code page.
const std::array<char16_t, 0x250> &foldTable()
{
    static const std::array<char16_t, 0x250> table = [] {
        std::array<char16_t, 0x250> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = foldChar(char16_t(i));
        return t;
    }();
    return table;
}

inline char16_t fold(char16_t c)
{
    return c < 0x250 ? foldTable()[c] : foldChar(c);
}

// Whether a character is a combining mark; none comes before U+0300.
inline bool isMark(char16_t c)
{
    return c >= 0x300 && QChar::isMark(c);
}

// Characters that join the letters around them instead of separating words.
inline bool isJoiner(char16_t c)
{
    return c == u'.' || c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'`' || c == u'\u02BC' || c == u'\u00B4';
}

// The legal forms of companies (and a company's state). Each form is a
// sequence of parts, each part written in any of its ways (full word or
// abbreviation, folded, dots dropped); a form stands in a name as one or
// more words whose letters, run together, spell the parts one after another,
// so that "spółka z o.o.", "Sp. z o. o.", "sp.z o.o." and "spzoo" are all
// one form. The abbreviations of "spółka" differ by form as writers use
// them: "sp" and "spa" never stand for "spółka akcyjna" ("Spa" is a word of
// many names).
struct LegalForms {
    std::set<QString, std::less<>> spelled; // every way a form is spelled, blanks taken out
    qsizetype longest = 0;                  // letters of its longest spelling
    std::set<QChar> initials;               // the letters a spelling begins with
};

const LegalForms &legalForms()
{
    static const LegalForms forms = [] {
        using Parts = std::vector<std::vector<const char *>>;
        const Parts table[] = {
            {{"spolka", "sp"}, {"z"}, {"oo", "ograniczona odpowiedzialnoscia"}},
            {{"prosta", "p"}, {"spolka", "s"}, {"akcyjna", "a"}},
            {{"spolka", "sp", "s"}, {"komandytowo akcyjna", "ka"}},
            {{"spolka", "s"}, {"akcyjna", "a"}},
            {{"spolka", "sp", "s"}, {"jawna", "j"}},
            {{"spolka", "sp"}, {"komandytowa", "k"}},
            {{"spolka", "sp"}, {"partnerska", "p"}},
            {{"spolka", "s"}, {"cywilna", "c"}},
            {{"w"}, {"likwidacji"}},
            {{"w"}, {"upadlosci"}},
            {{"gmbh"}},
            {{"ltd"}},
            {{"llc"}},
        };
        LegalForms out;
        for (const Parts &parts : table) {
            std::vector<QString> spelled{QString()};
            for (const auto &ways : parts) {
                std::vector<QString> longer;
                for (const QString &head : spelled)
                    for (const char *way : ways)
                        longer.push_back(head + QString::fromLatin1(way).remove(QLatin1Char(' ')));
                spelled = std::move(longer);
            }
            for (const QString &s : spelled) {
                out.spelled.insert(s);
                out.longest = std::max(out.longest, s.size());
                out.initials.insert(s.front());
            }
        }
        return out;
    }();
    return forms;
}

QStringList dropLegalForms(const QStringList &words)
{
    const LegalForms &forms = legalForms();
    QStringList kept;
    QString run; // its room kept from one word to the next
    for (qsizetype i = 0; i < words.size();) {
        // The longest run of words that spells a form: "spolka komandytowo
        // akcyjna" is not taken for "spolka komandytowa" and something after it.
        // A run spells none when its first word begins with no spelling's
        // letter.
        qsizetype skip = 0;
        run.resize(0);
        const qsizetype from = forms.initials.count(words.at(i).front()) ? i : words.size();
        for (qsizetype j = from; j < words.size(); ++j) {
            run += words.at(j);
            if (run.size() > forms.longest)
                break;
            if (forms.spelled.find(QStringView(run)) != forms.spelled.end())
                skip = j - i + 1;
        }
        if (skip > 0) {
            i += skip;
        } else {
            kept << words.at(i);
            ++i;
        }
    }
    return kept.isEmpty() ? words : kept;
}

bool shareWord(const QStringList &a, const QStringList &b)
{
    for (const QString &w : a)
        if (b.contains(w))
            return true;
    return false;
}

} // namespace

NameParts NamePartsOf(const PartyEntry &p)
{
    return {NameWords(p.Nazwisko, false), NameWords(p.Imie, false), NameWords(p.Nazwa, true)};
}

bool SameNameParts(const NameParts &a, const NameParts &b)
{
    if (!a.company.isEmpty() && a.company == b.company)
        return true;
    return !a.surname.isEmpty() && !b.surname.isEmpty() && shareWord(a.surname, b.surname) &&
        (a.first.isEmpty() || b.first.isEmpty() || shareWord(a.first, b.first));
}

QStringList SearchNeedles(const QStringList &typed)
{
    QStringList needles;
    needles.reserve(typed.size());
    for (const QString &w : typed)
        needles << QLatin1Char(' ') + w;
    return needles;
}

bool NeedlesMatch(const QStringList &needles, QStringView key)
{
    if (needles.isEmpty())
        return false;
    const qsizetype tab = key.indexOf(u'\t');
    const QStringView names = tab < 0 ? key : key.left(tab);
    const QStringView first = tab < 0 ? QStringView() : key.mid(tab + 1);
    bool inNames = false;
    for (const QString &needle : needles) {
        if (names.contains(needle)) {
            inNames = true;
        } else if (!first.contains(needle)) {
            return false;
        }
    }
    return inNames;
}

QString FlatName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isJoiner(c.unicode()))
            continue;
        const char16_t f = fold(c.unicode());
        if (!isMark(f))
            out.append(QChar(f));
    }
    return out;
}

// Texts joined by `glue`, the empty ones (blanks only) left out.
QString JoinPieces(std::initializer_list<QString> pieces, QStringView glue)
{
    QString out;
    for (const QString &piece : pieces) {
        const QString p = piece.trimmed();
        if (p.isEmpty())
            continue;
        if (!out.isEmpty())
            out += glue;
        out += p;
    }
    return out;
}

// ---------------------------------------------------------------- the rule

QString FoldName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t f = fold(c.unicode());
        if (!isMark(f))
            out.append(QChar(f));
    }
    return out;
}

QStringList NameWords(QStringView text, bool legal)
{
    QStringList words;
    // The folded letters of the word being read; each word is then made
    // once, at its length (the register's names are read by the hundred
    // thousand when the parties' index is made).
    QVarLengthArray<QChar, 64> word(text.size());
    qsizetype n = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isJoiner(u))
            continue;
        if (c.isLetterOrNumber() || isMark(u)) {
            const char16_t f = fold(u);
            if (!isMark(f))
                word[n++] = QChar(f);
            continue;
        }
        if (n > 0) {
            words << QString(word.data(), n);
            n = 0;
        }
    }
    if (n > 0)
        words << QString(word.data(), n);
    return legal ? dropLegalForms(words) : words;
}

QString SearchKey(const PartyEntry &party)
{
    const NameParts w = NamePartsOf(party);
    QString key;
    for (const QStringList *list : {&w.surname, &w.company})
        for (const QString &word : *list)
            key += QLatin1Char(' ') + word;
    key += QLatin1Char('\t');
    for (const QString &word : w.first)
        key += QLatin1Char(' ') + word;
    return key;
}

bool SearchMatches(const QStringList &typed, QStringView searchKey)
{
    return NeedlesMatch(SearchNeedles(typed), searchKey);
}

bool SearchMatches(QStringView typed, const PartyEntry &party)
{
    return SearchMatches(NameWords(typed, true), SearchKey(party));
}

bool SameParty(const PartyEntry &a, const PartyEntry &b)
{
    return SameNameParts(NamePartsOf(a), NamePartsOf(b));
}

} // namespace cases
