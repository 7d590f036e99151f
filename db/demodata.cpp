// Writes a new Wokandor database filled with realistic cases, for a first
// look at the program and for benchmarks.
//   demodata [--cases N] [--seed S] DATABASE_FILE
// The file must not exist yet; an existing database is never touched.

#include "cases/Casefields.h"
#include "cases/Changehistory.h"
#include "store/Locallogin.h"
#include "cases/Conflict.h"
#include "cases/Deadlines.h"
#include "demonumbers.h"
#include "platform/sql/sql.h"
#include "platform/text/cp1250.h"
#include "store/Datamodule.h"
#include "store/Places.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Surnames in their masculine form. The person lambda turns those ending in "ski" or "cki" into
// the feminine "ska" or "cka" for women.
const QStringList kSurnames = {
    QStringLiteral("Nowak"),       QStringLiteral("Kowalski"),     QStringLiteral("Wiśniewski"),
    QStringLiteral("Wójcik"),      QStringLiteral("Kowalczyk"),    QStringLiteral("Kamiński"),
    QStringLiteral("Lewandowski"), QStringLiteral("Zieliński"),    QStringLiteral("Szymański"),
    QStringLiteral("Woźniak"),     QStringLiteral("Dąbrowski"),    QStringLiteral("Kozłowski"),
    QStringLiteral("Jankowski"),   QStringLiteral("Mazur"),        QStringLiteral("Kwiatkowski"),
    QStringLiteral("Krawczyk"),    QStringLiteral("Piotrowski"),   QStringLiteral("Grabowski"),
    QStringLiteral("Nowakowski"),  QStringLiteral("Pawłowski"),    QStringLiteral("Michalski"),
    QStringLiteral("Nowicki"),     QStringLiteral("Adamczyk"),     QStringLiteral("Dudek"),
    QStringLiteral("Zając"),       QStringLiteral("Wieczorek"),    QStringLiteral("Jabłoński"),
    QStringLiteral("Król"),        QStringLiteral("Majewski"),     QStringLiteral("Olszewski"),
    QStringLiteral("Jaworski"),    QStringLiteral("Wróbel"),       QStringLiteral("Malinowski"),
    QStringLiteral("Pawlak"),      QStringLiteral("Witkowski"),    QStringLiteral("Walczak"),
    QStringLiteral("Stępień"),     QStringLiteral("Górski"),       QStringLiteral("Rutkowski"),
    QStringLiteral("Michalak"),    QStringLiteral("Sikora"),       QStringLiteral("Ostrowski"),
    QStringLiteral("Baran"),       QStringLiteral("Duda"),         QStringLiteral("Szewczyk"),
    QStringLiteral("Tomaszewski"), QStringLiteral("Pietrzak"),     QStringLiteral("Marciniak"),
    QStringLiteral("Wróblewski"),  QStringLiteral("Zalewski"),     QStringLiteral("Jakubowski"),
    QStringLiteral("Jasiński"),    QStringLiteral("Zawadzki"),     QStringLiteral("Sadowski"),
    QStringLiteral("Bąk"),         QStringLiteral("Chmielewski"),  QStringLiteral("Włodarczyk"),
    QStringLiteral("Borkowski"),   QStringLiteral("Czarnecki"),    QStringLiteral("Sawicki"),
    QStringLiteral("Sokołowski"),  QStringLiteral("Urbański"),     QStringLiteral("Kubiak"),
    QStringLiteral("Maciejewski"), QStringLiteral("Szczepański"),  QStringLiteral("Kucharski"),
    QStringLiteral("Wilk"),        QStringLiteral("Kalinowski"),   QStringLiteral("Lis"),
    QStringLiteral("Mazurek"),     QStringLiteral("Wysocki"),      QStringLiteral("Adamski"),
    QStringLiteral("Kaźmierczak"), QStringLiteral("Wasilewski"),   QStringLiteral("Sobczak"),
    QStringLiteral("Czerwiński"),  QStringLiteral("Andrzejewski"), QStringLiteral("Cieślak"),
    QStringLiteral("Głowacki"),    QStringLiteral("Zakrzewski"),   QStringLiteral("Kołodziej"),
    QStringLiteral("Sikorski"),    QStringLiteral("Krajewski"),    QStringLiteral("Gajewski"),
    QStringLiteral("Szulc"),       QStringLiteral("Szymczak"),     QStringLiteral("Baranowski"),
    QStringLiteral("Laskowski"),   QStringLiteral("Brzeziński"),   QStringLiteral("Makowski"),
    QStringLiteral("Ziółkowski"),  QStringLiteral("Przybylski"),   QStringLiteral("Żak"),
    QStringLiteral("Łukasik"),     QStringLiteral("Śliwiński"),    QStringLiteral("Źródło"),
};

// First names for men; kWomen below holds women's names. The person lambda picks from one or the
// other by the party's sex.
const QStringList kMen = {
    QStringLiteral("Jan"),       QStringLiteral("Piotr"),   QStringLiteral("Krzysztof"), QStringLiteral("Andrzej"),
    QStringLiteral("Tomasz"),    QStringLiteral("Paweł"),   QStringLiteral("Michał"),    QStringLiteral("Marcin"),
    QStringLiteral("Grzegorz"),  QStringLiteral("Józef"),   QStringLiteral("Łukasz"),    QStringLiteral("Adam"),
    QStringLiteral("Zbigniew"),  QStringLiteral("Jerzy"),   QStringLiteral("Tadeusz"),   QStringLiteral("Mateusz"),
    QStringLiteral("Dariusz"),   QStringLiteral("Mariusz"), QStringLiteral("Wojciech"),  QStringLiteral("Ryszard"),
    QStringLiteral("Kazimierz"), QStringLiteral("Henryk"),  QStringLiteral("Stanisław"), QStringLiteral("Bartłomiej"),
};
const QStringList kWomen = {
    QStringLiteral("Anna"),      QStringLiteral("Maria"),   QStringLiteral("Katarzyna"),  QStringLiteral("Małgorzata"),
    QStringLiteral("Agnieszka"), QStringLiteral("Barbara"), QStringLiteral("Ewa"),        QStringLiteral("Krystyna"),
    QStringLiteral("Elżbieta"),  QStringLiteral("Zofia"),   QStringLiteral("Teresa"),     QStringLiteral("Magdalena"),
    QStringLiteral("Joanna"),    QStringLiteral("Jadwiga"), QStringLiteral("Danuta"),     QStringLiteral("Halina"),
    QStringLiteral("Irena"),     QStringLiteral("Beata"),   QStringLiteral("Aleksandra"), QStringLiteral("Dorota"),
    QStringLiteral("Jolanta"),   QStringLiteral("Grażyna"), QStringLiteral("Urszula"),    QStringLiteral("Bożena"),
};

// Names for parties drawn as companies. All parties on one side of a case are either all companies
// or all people.
const QStringList kCompanies = {
    QStringLiteral("Spółdzielnia Mieszkaniowa \"Przyszłość\""),
    QStringLiteral("Zarząd Budynków Komunalnych"),
    QStringLiteral("Przedsiębiorstwo Gospodarki Mieszkaniowej"),
    QStringLiteral("Wspólnota Mieszkaniowa Różana 5"),
    QStringLiteral("Towarzystwo Budownictwa Społecznego"),
    QStringLiteral("Miejski Zakład Gospodarki Lokalami"),
    QStringLiteral("PGE Obrót S.A."),
    QStringLiteral("Energa-Obrót S.A."),
    QStringLiteral("Wodociągi Miejskie sp. z o.o."),
    QStringLiteral("Ciepłownia Północ sp. z o.o."),
    QStringLiteral("Zakład Usług Komunalnych"),
    QStringLiteral("Spółdzielnia Mieszkaniowa \"Śródmieście\""),
    QStringLiteral("Agencja Mienia Wojskowego"),
    QStringLiteral("Gminny Zasób Nieruchomości"),
    QStringLiteral("Żegluga Gdańska sp. z o.o."),
    QStringLiteral("Biuro Rachunkowe Łukasz i Wspólnicy"),
    QStringLiteral("Hurtownia Spożywcza \"Kłos\" s.c."),
};

const QStringList kStreets = {
    QStringLiteral("ul. Długa"),        QStringLiteral("ul. Krótka"),       QStringLiteral("ul. Mickiewicza"),
    QStringLiteral("ul. Słowackiego"),  QStringLiteral("ul. Kościuszki"),   QStringLiteral("ul. Piłsudskiego"),
    QStringLiteral("ul. Żeromskiego"),  QStringLiteral("ul. Świętojańska"), QStringLiteral("ul. Grunwaldzka"),
    QStringLiteral("al. Zwycięstwa"),   QStringLiteral("ul. Łąkowa"),       QStringLiteral("ul. Ogrodowa"),
    QStringLiteral("ul. Polna"),        QStringLiteral("ul. Leśna"),        QStringLiteral("ul. Kwiatowa"),
    QStringLiteral("ul. Różana"),       QStringLiteral("ul. Źródlana"),     QStringLiteral("ul. Wąska"),
    QStringLiteral("ul. Szeroka"),      QStringLiteral("ul. Chopina"),      QStringLiteral("ul. Reymonta"),
    QStringLiteral("ul. Sienkiewicza"), QStringLiteral("ul. Jagiellońska"), QStringLiteral("ul. Piastowska"),
    QStringLiteral("ul. Wyszyńskiego"), QStringLiteral("os. Kaszubskie"),   QStringLiteral("pl. Wolności"),
    QStringLiteral("ul. Ślusarska"),
};

const QStringList kTowns = {
    QStringLiteral("Gdańsk"),      QStringLiteral("Gdynia"),
    QStringLiteral("Sopot"),       QStringLiteral("Pruszcz Gdański"),
    QStringLiteral("Rumia"),       QStringLiteral("Reda"),
    QStringLiteral("Wejherowo"),   QStringLiteral("Kartuzy"),
    QStringLiteral("Żukowo"),      QStringLiteral("Tczew"),
    QStringLiteral("Malbork"),     QStringLiteral("Starogard Gdański"),
    QStringLiteral("Łódź"),        QStringLiteral("Kraków"),
    QStringLiteral("Poznań"),      QStringLiteral("Wrocław"),
    QStringLiteral("Toruń"),       QStringLiteral("Słupsk"),
    QStringLiteral("Kościerzyna"), QStringLiteral("Lębork"),
};

const QStringList kKinds = {
    QStringLiteral("Eksmisja"),
    QStringLiteral("Zapłata czynszu"),
    QStringLiteral("Zapłata"),
    QStringLiteral("Opróżnienie lokalu"),
    QStringLiteral("Ustalenie stosunku najmu"),
    QStringLiteral("Odszkodowanie"),
    QStringLiteral("Nakaz zapłaty"),
    QStringLiteral("Zasiedzenie"),
    QStringLiteral("Wydanie nieruchomości"),
    QStringLiteral("Zniesienie współwłasności"),
    QStringLiteral("Naruszenie posiadania"),
    QStringLiteral("Egzekucja"),
    QStringLiteral("Zapłata za media"),
    QStringLiteral("Uchylenie uchwały wspólnoty"),
};

// The empty entry leaves some hearings without a note. kCostNotes and kFeeNotes below do the same.
const QStringList kTermNotes = {
    QStringLiteral("rozprawa"),
    QStringLiteral("posiedzenie niejawne"),
    QStringLiteral("ogłoszenie wyroku"),
    QStringLiteral("przesłuchanie świadków"),
    QStringLiteral("sala 214"),
    QStringLiteral("sala 12, I piętro"),
    QStringLiteral("odroczona"),
    QStringLiteral("mediacja"),
    QString(),
    QStringLiteral("biegły - opinia"),
};
const QStringList kHistoryNotes = {
    QStringLiteral("pozew złożony"),          QStringLiteral("wpłata wpisu"),
    QStringLiteral("odpis pozwu doręczony"),  QStringLiteral("akta przekazane do SR"),
    QStringLiteral("wyrok zaoczny"),          QStringLiteral("klauzula wykonalności"),
    QStringLiteral("wniosek o uzasadnienie"), QStringLiteral("apelacja"),
    QStringLiteral("akta zwrócone"),          QStringLiteral("zażalenie"),
};
const QStringList kCostNotes = {
    QStringLiteral("wpis od pozwu"),
    QStringLiteral("opłata kancelaryjna"),
    QStringLiteral("zaliczka na biegłego"),
    QStringLiteral("koszty dojazdu"),
    QStringLiteral("opłata skarbowa"),
    QStringLiteral("znaczki pocztowe"),
    QString(),
};
const QStringList kFeeNotes = {
    QStringLiteral("wynagrodzenie"),  QStringLiteral("zaliczka"),        QStringLiteral("korekta faktury"),
    QStringLiteral("zwrot nadpłaty"), QStringLiteral("premia za wynik"), QString(),
};
// Department prefixes for the case signatures S1 and S2.
const QStringList kDepartments = {
    QStringLiteral("I C"),  QStringLiteral("II C"), QStringLiteral("I Nc"), QStringLiteral("IX GC"),
    QStringLiteral("XV C"), QStringLiteral("I Co"), QStringLiteral("KM"),   QStringLiteral("II Ca"),
};

// UTF-8 source texts. rtfDocument converts them with fromUtf8 before escaping, and picks one per
// paragraph.
const char *kRulingTexts[] = {
    "Sąd Rejonowy zasądził od pozwanego na rzecz powoda kwotę wraz z ustawowymi odsetkami.",
    "Nakazano pozwanym opróżnienie i wydanie lokalu w terminie 30 dni.",
    "Postępowanie zawieszone do czasu zakończenia sprawy spadkowej.",
    "Wyrok zaoczny; pozwany nie stawił się na rozprawę.",
    "Oddalono powództwo w części dotyczącej odsetek.",
    "Przyznano prawo do lokalu socjalnego.",
};
const char *kNoteTexts[] = {
    "Pozwany deklaruje spłatę w ratach - czekać na propozycję ugody.",
    "Zadzwonić do administracji budynku w sprawie stanu licznika.",
    "Klient prosi o kontakt wyłącznie mailowy.",
    "Sprawdzić w KW, czy nie ma nowych wpisów.",
    "Świadek: sąsiadka z mieszkania nr 4, pani Zofia.",
};

// The document as the rich-text editors store it: RTF with Windows-1250 escapes.
QByteArray rtfEscape(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        // Backslash and braces are RTF's own control characters, so each is written with a leading
        // backslash.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // As a Windows rich-edit control writes Polish text: a hex escape of
            // the Windows-1250 byte, or a Unicode escape with a "?" fallback.
            unsigned char b;
            if (text::toByte(u, b))
                out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            else
                out += "\\u" + QByteArray::number(short(u)) + "?";
        }
    }
    return out;
}

// Builds a small RTF document of one to three paragraphs. Each paragraph is a randomly picked text
// whose words get random styling. count must be at least 1 for the distribution.
QByteArray rtfDocument(std::mt19937 &rng, const char *const *texts, int count)
{
    std::uniform_int_distribution<int> pick(0, count - 1);
    // The header declares code page 1250 and font charset 238 for the escaped bytes. Its colour
    // table makes \cf2 the second listed colour, used for styled words below.
    QByteArray doc = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}"
                     "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue255;}\n";
    const int paragraphs = 1 + int(rng() % 3);
    for (int p = 0; p < paragraphs; ++p) {
        const QString t = QString::fromUtf8(texts[pick(rng)]);
        const QStringList words = t.split(QLatin1Char(' '));
        doc += "\\pard\\plain\\f0\\fs20 ";
        for (int i = 0; i < words.size(); ++i) {
            // Only values 0 to 4 of 12 pick a style, so about five words in twelve are bold,
            // underlined, italic, coloured or larger. The rest stay plain.
            const int style = int(rng() % 12);
            QByteArray w = rtfEscape(words[i]);
            if (style == 0)
                w = "{\\b " + w + "}";
            else if (style == 1)
                w = "{\\ul " + w + "}";
            else if (style == 2)
                w = "{\\i " + w + "}";
            else if (style == 3)
                w = "{\\cf2 " + w + "}";
            else if (style == 4)
                w = "{\\fs26 " + w + "}";
            doc += w;
            // A space between words but not after the last, so each paragraph ends right at \par.
            if (i + 1 < words.size())
                doc += ' ';
        }
        doc += "\\par\n";
    }
    doc += "}";
    return doc;
}

// Courts sit on working days: a Saturday or a Sunday becomes the Monday after.
QDate workingDay(const QDate &d)
{
    // Saturday (6) moves 2 days and Sunday (7) moves 1 day, both to the Monday after. Weekdays are
    // returned unchanged.
    return d.dayOfWeek() > 5 ? d.addDays(8 - d.dayOfWeek()) : d;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults, so a run without options always writes the same 300 cases for the same day.
    int cases = 300;
    unsigned seed = 2006;
    QString path;
    // The last argument not starting with "--" becomes the path. An unknown option, or --cases or
    // --seed without a value, prints usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--cases" && i + 1 < argc)
            cases = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = unsigned(std::atol(argv[++i]));
        else if (!a.startsWith("--"))
            path = QString::fromLocal8Bit(a);
        else {
            std::fprintf(stderr, "usage: demodata [--cases N] [--seed S] DATABASE_FILE\n");
            return 2;
        }
    }
    // atoi of a non-number gives 0, so "--cases x" writes an empty register. A negative count is
    // refused here.
    if (path.isEmpty() || cases < 0) {
        std::fprintf(stderr, "usage: demodata [--cases N] [--seed S] DATABASE_FILE\n");
        return 2;
    }
    // The cap comes from demo::kMaxCases, which bounds the numbers caseNumber can produce.
    if (cases > demo::kMaxCases) {
        std::fprintf(stderr, "demodata: at most %d cases (case numbers of eight characters, 36 years)\n",
                     demo::kMaxCases);
        return 2;
    }
    path = QFileInfo(path).absoluteFilePath();
    // The check runs after the path is made absolute, and before anything is created. The error
    // path at the end therefore removes only a file this run made.
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "demodata: %s already exists; it is left as it is\n", qPrintable(path));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        // Creates the empty database with the schema compiled into the tool as WOKANDOR_SCHEMA.
        store::CreateEmptyRegister(path, QStringLiteral(WOKANDOR_SCHEMA));
        sql::Connection db;
        db.setDatabaseName(path);
        // In the name of the system login, who owns the file, as the program opens it.
        const QStringList params = store::LocalLoginParams();
        // The bulk load writes without waiting for the disk; the finished file
        // is switched back to forced writes below.
        db.setParams(params + QStringList{QStringLiteral("force_write=0")});
        db.open();
        // The procedural deadlines' tables, as the program makes them at its
        // first start.
        cases::PrepareDeadlines(db);
        // One transaction carries the whole load and is committed once near the end. With nowait,
        // a lock conflict raises an error at once instead of waiting.
        sql::Transaction t(&db);
        t.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait")});

        // Each insert is prepared once and then executed once per row with fresh parameters. The
        // unique_ptr keeps each query alive for the whole load.
        auto prepared = [&](const QStringList &lines) {
            auto q = std::make_unique<sql::Query>(&db, &t);
            q->setSql(lines);
            q->prepare();
            return q;
        };
        auto qCase =
            prepared({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rejon, Powod, Pozwany, Adres, Miejscowosc,"),
                      QStringLiteral("Rodzaj_sprawy, Wartosc_sprawy, Sygnatura1, Sygnatura2, Sygnatura3,"),
                      QStringLiteral("PowodFirma, PozwanyFirma, Data_komornika) VALUES (:Lp, :ZO, :ZOLp, :Rejon,"),
                      QStringLiteral(":Powod, :Pozwany, :Adres, :Miejscowosc, :Rodzaj, :Wartosc, :S1, :S2, :S3,"),
                      QStringLiteral(":PF, :ZF, :DK)")});
        // Three column shapes shared by pairs of tables: dated notes, amounts with a date, and
        // party names.
        auto qDated = [&](const char *table) {
            return prepared(
                {QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Data, Notka) VALUES (:Lp, :Lp_Sprawy, :Data, :Notka)")
                     .arg(QLatin1String(table))});
        };
        auto qAmount = [&](const char *table) {
            return prepared({QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Kwota, Data, Notka) VALUES (:Lp, "
                                            ":Lp_Sprawy, :Kwota, :Data, :Notka)")
                                 .arg(QLatin1String(table))});
        };
        auto qParty = [&](const char *table) {
            return prepared({QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (:Lp, "
                                            ":Lp_Sprawy, :Nazwa, :Nazwisko, :Imie)")
                                 .arg(QLatin1String(table))});
        };
        auto qTerminy = qDated("Terminy"), qHistoria = qDated("Historia_akt");
        auto qKoszty = qAmount("Koszty"), qWynagrodzenie = qAmount("Wynagrodzenie");
        auto qPowods = qParty("Powods"), qPozwani = qParty("Pozwani");
        auto qSzczegoly = prepared({QStringLiteral(
            "INSERT INTO Szczegoly (Lp_Sprawy, Notatki, Orzeczenia) VALUES (:Lp_Sprawy, :Notatki, :Orzeczenia)")});

        // A single seeded generator drives every draw below in a fixed order. Adding or removing
        // one draw in the loop changes every later value for that seed.
        std::mt19937 rng(seed);
        // Index by modulo, so every list passed in must be non-empty.
        auto pick = [&rng](const QStringList &l) { return l[int(rng() % unsigned(l.size()))]; };
        // chance(55) is true for 55 of the 100 possible values, so it holds in about 55% of draws.
        auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
        // The whole złoty range is 0 to maxZloty-1. One amount in four gets 0 to 99 grosze, and
        // when allowNegative is set one in eight is negated.
        auto amount = [&rng](int maxZloty, bool allowNegative) {
            long long grosze =
                static_cast<long long>(rng() % unsigned(maxZloty)) * 100 + (rng() % 4 == 0 ? rng() % 100 : 0);
            if (allowNegative && rng() % 8 == 0)
                grosze = -grosze;
            // The sign is written apart from the magnitude. So 12345 grosze gives "123.45" and -5
            // gives "-0.05", where printing the negative quotient would lose the sign.
            return QString::asprintf("%s%lld.%02lld", grosze < 0 ? "-" : "", std::llabs(grosze) / 100,
                                     std::llabs(grosze) % 100);
        };
        // Per-table key counters, each pre-incremented so the first key is 1. Their final values
        // are later written into the tables' generators.
        long long keyTerminy = 0, keyHistoria = 0, keyKoszty = 0, keyWynagrodzenie = 0, keyPowods = 0, keyPozwani = 0;

        // Case numbers run per year (db/demonumbers.h).
        for (int n = 0; n < cases; ++n) {
            // The year each case number belongs to; later dates, signatures and deadlines all
            // follow from it.
            const demo::CaseNumber number = demo::caseNumber(n, cases);
            const int year = number.year;
            const int yy = year % 100;
            // Case keys run 1 to cases, matching G_SPRAWY, which is set to cases at the end.
            const QString lp = QString::number(n + 1);
            // The flag passed here is true for about 3 cases in 100.
            const QString zo = demo::caseNumberText(number, chance(3));
            QString zolp;
            cases::ComputeZOLp(zo, zolp);
            // Days go up to 28 only, so the start date is valid in every month, February included.
            const QDate start(year, 1 + int(rng() % 12), 1 + int(rng() % 28));

            // Inserts one party row under the case and appends its display name to names. For a
            // company the display name is the company name, otherwise "surname first name".
            auto person = [&](sql::Query &q, long long &key, bool company, QStringList &names) {
                q.setParam(QStringLiteral("Lp"), QString::number(++key));
                q.setParam(QStringLiteral("Lp_Sprawy"), lp);
                const bool woman = chance(45);
                QString surname = pick(kSurnames);
                if (woman && surname.endsWith(QStringLiteral("ski")))
                    surname.chop(1), surname += QLatin1Char('a');
                else if (woman && surname.endsWith(QStringLiteral("cki")))
                    surname.chop(1), surname += QLatin1Char('a');
                const QString first = woman ? pick(kWomen) : pick(kMen);
                const QString name = company ? pick(kCompanies) : QString();
                q.setParam(QStringLiteral("Nazwa"), name);
                // For a company, the surname and the first name are each left empty with even
                // chance, independently. This gives company rows with a person, with half of one,
                // or with none.
                q.setParam(QStringLiteral("Nazwisko"), company && chance(50) ? QString() : surname);
                q.setParam(QStringLiteral("Imie"), company && chance(50) ? QString() : first);
                q.execute();
                names << (company ? name : surname + QLatin1Char(' ') + first);
            };
            // Long party lists are cut so the stored text is at most 100 characters: 97 characters
            // plus "...".
            auto display = [](const QStringList &names) {
                QString s = names.join(QStringLiteral(", "));
                if (s.size() > 100)
                    s = s.left(97) + QStringLiteral("...");
                return s;
            };

            QStringList powod, pozwany;
            // 60% of cases have company plaintiffs and 8% company defendants. There are one or two
            // plaintiffs (two in 15%) and one to three defendants.
            const bool powodFirma = chance(60);
            const bool pozwanyFirma = chance(8);
            const int nPowod = 1 + (chance(15) ? 1 : 0);
            const int nPozwany = 1 + int(rng() % 3);
            for (int i = 0; i < nPowod; ++i)
                person(*qPowods, keyPowods, powodFirma, powod);
            for (int i = 0; i < nPozwany; ++i)
                person(*qPozwani, keyPozwani, pozwanyFirma, pozwany);

            sql::Query &c = *qCase;
            c.setParam(QStringLiteral("Lp"), lp);
            c.setParam(QStringLiteral("ZO"), zo);
            c.setParam(QStringLiteral("ZOLp"), zolp);
            // A district from 0 to 15 in 55% of cases, otherwise empty.
            c.setParam(QStringLiteral("Rejon"), chance(55) ? QString::number(rng() % 16) : QString());
            c.setParam(QStringLiteral("Powod"), display(powod));
            c.setParam(QStringLiteral("Pozwany"), display(pozwany));
            c.setParam(QStringLiteral("Adres"),
                       QStringLiteral("%1 %2/%3").arg(pick(kStreets)).arg(1 + rng() % 120).arg(1 + rng() % 60));
            c.setParam(QStringLiteral("Miejscowosc"), chance(97) ? pick(kTowns) : QString());
            c.setParam(QStringLiteral("Rodzaj"), pick(kKinds));
            c.setParam(QStringLiteral("Wartosc"), chance(85) ? amount(60000, false) : QString());
            const QString dept = pick(kDepartments);
            c.setParam(QStringLiteral("S1"),
                       QStringLiteral("%1 %2/%3").arg(dept).arg(1 + rng() % 3000).arg(yy, 2, 10, QLatin1Char('0')));
            c.setParam(QStringLiteral("S2"),
                       chance(35) ? QStringLiteral("%1 %2/%3")
                                        .arg(pick(kDepartments))
                                        .arg(1 + rng() % 900)
                                        .arg(yy, 2, 10, QLatin1Char('0'))
                                  : QString());
            c.setParam(QStringLiteral("S3"),
                       chance(10) ? QStringLiteral("KM %1/%2").arg(1 + rng() % 5000).arg(yy, 2, 10, QLatin1Char('0'))
                                  : QString());
            // The company flags are stored as "T" or "N".
            c.setParam(QStringLiteral("PF"), powodFirma ? QStringLiteral("T") : QStringLiteral("N"));
            c.setParam(QStringLiteral("ZF"), pozwanyFirma ? QStringLiteral("T") : QStringLiteral("N"));
            const bool bailiff = chance(20);
            // In 20% of cases a bailiff date 200 to 699 days after the case start.
            c.setParam(QStringLiteral("DK"),
                       bailiff ? start.addDays(200 + rng() % 500).toString(QStringLiteral("yyyy-MM-dd")) : QString());
            c.execute();

            // Each date lies 14 to 103 days after the previous one, starting from the case start,
            // so the entries come in order. A hearing on a weekend moves to Monday, and the next
            // step counts from the moved day.
            auto dated = [&](sql::Query &q, long long &key, int count, const QStringList &notes, bool hearings) {
                QDate d = start;
                for (int i = 0; i < count; ++i) {
                    d = d.addDays(14 + rng() % 90);
                    if (hearings)
                        d = workingDay(d);
                    q.setParam(QStringLiteral("Lp"), QString::number(++key));
                    q.setParam(QStringLiteral("Lp_Sprawy"), lp);
                    q.setParam(QStringLiteral("Data"), d.toString(QStringLiteral("yyyy-MM-dd")));
                    q.setParam(QStringLiteral("Notka"), pick(notes));
                    q.execute();
                }
            };
            // Same stepping with 7 to 66 days between entries.
            auto amounts = [&](sql::Query &q, long long &key, int count, const QStringList &notes, int maxZloty,
                               bool negative) {
                QDate d = start;
                for (int i = 0; i < count; ++i) {
                    d = d.addDays(7 + rng() % 60);
                    q.setParam(QStringLiteral("Lp"), QString::number(++key));
                    q.setParam(QStringLiteral("Lp_Sprawy"), lp);
                    q.setParam(QStringLiteral("Kwota"), amount(maxZloty, negative));
                    q.setParam(QStringLiteral("Data"), d.toString(QStringLiteral("yyyy-MM-dd")));
                    q.setParam(QStringLiteral("Notka"), pick(notes));
                    q.execute();
                }
            };
            // One to four hearings, zero to three file history entries, and zero to two costs.
            // Fees (also zero to two) are the only amounts that may be negative.
            dated(*qTerminy, keyTerminy, 1 + int(rng() % 4), kTermNotes, true);
            dated(*qHistoria, keyHistoria, int(rng() % 4), kHistoryNotes, false);
            amounts(*qKoszty, keyKoszty, int(rng() % 3), kCostNotes, 2000, false);
            amounts(*qWynagrodzenie, keyWynagrodzenie, int(rng() % 3), kFeeNotes, 5000, true);

            // Exactly one detail row per case. Rulings are present in 60% and notes in 40%;
            // otherwise the column is NULL, not an empty blob.
            sql::Query &s = *qSzczegoly;
            s.setParam(QStringLiteral("Lp_Sprawy"), lp);
            if (chance(60))
                s.setParamBlob(QStringLiteral("Orzeczenia"),
                               rtfDocument(rng, kRulingTexts, int(std::size(kRulingTexts))));
            else
                s.setParamNull(QStringLiteral("Orzeczenia"));
            if (chance(40))
                s.setParamBlob(QStringLiteral("Notatki"), rtfDocument(rng, kNoteTexts, int(std::size(kNoteTexts))));
            else
                s.setParamNull(QStringLiteral("Notatki"));
            s.execute();
        }

        // Hearings in the weeks around the day the generator runs, for the
        // newest cases (at most 2,000 of them), so that the hearing calendar
        // shows the coming weeks on a fresh demo database; some of these
        // cases get only hearings already past. A generator of their own
        // leaves the rest of the data the same for a given seed.
        {
            // Its own generator, derived from seed, means these draws do not shift the main
            // stream. The dates still depend on the day the tool runs.
            std::mt19937 near(seed ^ 0x5A5A5A5Au);
            const QDate today = QDate::currentDate();
            // For 300 cases, recent is 45, so cases 256 to 300 get these hearings.
            const int recent = std::min(cases * 15 / 100, 2000);
            for (int n = cases - recent; n < cases; ++n) {
                const int count = 1 + int(near() % 2);
                for (int i = 0; i < count; ++i) {
                    // From 14 days back to 42 days ahead. A weekend day moves to the Monday after,
                    // so a date can reach 44 days ahead.
                    const QDate d = workingDay(today.addDays(-14 + int(near() % 57)));
                    // keyTerminy continues from the main loop, so these keys never collide with
                    // the earlier hearings.
                    qTerminy->setParam(QStringLiteral("Lp"), QString::number(++keyTerminy));
                    qTerminy->setParam(QStringLiteral("Lp_Sprawy"), QString::number(n + 1));
                    qTerminy->setParam(QStringLiteral("Data"), d.toString(QStringLiteral("yyyy-MM-dd")));
                    qTerminy->setParam(QStringLiteral("Notka"), kTermNotes[int(near() % unsigned(kTermNotes.size()))]);
                    qTerminy->execute();
                }
            }
        }

        // Procedural deadlines, about one per case: those of older cases met
        // (a few forgotten, overdue), those of the newest cases running
        // from the last weeks, so that some are overdue, some end today or
        // in the coming days and some were met already. A generator of
        // their own leaves the rest of the data the same for a given seed.
        long long keyDeadlines = 0;
        {
            std::mt19937 dl(seed ^ 0x7E3A1C55u);
            auto qDeadline =
                prepared({QStringLiteral("INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia,"),
                          QStringLiteral("Dlugosc, Jednostka, Termin_sadowy, Uplywa, Wykonano, Uwagi)"),
                          QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Czynnosc, :Od_dnia, :Dlugosc,"),
                          QStringLiteral("CAST(:Jednostka AS CHAR(1)), :Termin_sadowy, :Uplywa, :Wykonano, :Uwagi)")});
            // Deadline kinds are picked by modulo below, so this list must not be empty.
            const std::vector<cases::DeadlineKind> &kinds = cases::DefaultDeadlineKinds();
            const QDate today = QDate::currentDate();
            const int recent = std::min(cases * 15 / 100, 2000);
            const QStringList courtActions = {
                QStringLiteral("Pismo przygotowawcze"), QStringLiteral("Złożenie dokumentów"),
                QStringLiteral("Uzupełnienie opłaty"), QStringLiteral("Stanowisko w sprawie")};
            const QStringList deadlineNotes = {QString(),
                                               QString(),
                                               QString(),
                                               QStringLiteral("klient powiadomiony"),
                                               QStringLiteral("pismo w przygotowaniu"),
                                               QStringLiteral("zadzwonić do klienta"),
                                               QStringLiteral("wysłano pocztą"),
                                               QStringLiteral("ePUAP")};
            auto dateText = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
            for (int n = 0; n < cases; ++n) {
                // Same recent range as the hearings above, so the newest cases get both near
                // hearings and running deadlines.
                const bool isRecent = n >= cases - recent;
                const int count = int(dl() % 3); // 0, 1 or 2: one on average
                const int year = demo::caseNumber(n, cases).year;
                for (int i = 0; i < count; ++i) {
                    // A recent case's deadline starts 0 to 39 days before today. An older one
                    // starts on a working day in the case's year.
                    const QDate from = isRecent ? today.addDays(-int(dl() % 40))
                                                : workingDay(QDate(year, 1 + int(dl() % 12), 1 + int(dl() % 28)));
                    // One deadline in eight is set by the court: its end is the first working day
                    // from a court day 7 to 30 days after the start. It has no length, and its
                    // unit is stored as NULL.
                    const bool court = dl() % 8 == 0;
                    QString action, length, unit, courtDay;
                    QDate end;
                    if (court) {
                        action = courtActions[int(dl() % unsigned(courtActions.size()))];
                        const QDate day = from.addDays(7 + int(dl() % 24));
                        courtDay = dateText(day);
                        end = cases::FirstWorkingDayFrom(day);
                    } else {
                        // The other deadlines come from a default kind, and DeadlineEnd computes
                        // their end from the start, length and unit.
                        const cases::DeadlineKind &kind = kinds[dl() % kinds.size()];
                        action = kind.name;
                        length = QString::number(kind.count);
                        unit = QString(cases::DeadlineUnitLetter(kind.unit));
                        end = cases::DeadlineEnd(from, kind.count, kind.unit);
                    }
                    // Met on a day between the event and the end: nearly all
                    // that have passed, a fifth of those still running.
                    const bool met = end < today ? dl() % 50 != 0 : dl() % 5 == 0;
                    QString done;
                    if (met) {
                        const QDate last = std::min(end, today);
                        // The done day falls between the start and the earlier of the end and
                        // today. For a start 10 days before that day the modulus is 11, giving 0
                        // to 10 days back. std::max keeps the modulus at least 1.
                        done =
                            dateText(last.addDays(-int(dl() % unsigned(std::max<qint64>(1, from.daysTo(last) + 1)))));
                    }
                    sql::Query &q = *qDeadline;
                    q.setParam(QStringLiteral("Lp"), QString::number(++keyDeadlines));
                    q.setParam(QStringLiteral("Lp_Sprawy"), QString::number(n + 1));
                    q.setParam(QStringLiteral("Czynnosc"), action);
                    q.setParam(QStringLiteral("Od_dnia"), dateText(from));
                    q.setParam(QStringLiteral("Dlugosc"), length);
                    // Court-set deadlines have no unit, so Jednostka is bound as NULL rather than
                    // an empty string.
                    if (unit.isEmpty())
                        q.setParamNull(QStringLiteral("Jednostka"));
                    else
                        q.setParam(QStringLiteral("Jednostka"), unit);
                    q.setParam(QStringLiteral("Termin_sadowy"), courtDay);
                    q.setParam(QStringLiteral("Uplywa"), dateText(end));
                    q.setParam(QStringLiteral("Wykonano"), done);
                    q.setParam(QStringLiteral("Uwagi"), deadlineNotes[int(dl() % unsigned(deadlineNotes.size()))]);
                    q.execute();
                }
            }
        }

        // The generators continue after the keys used here.
        sql::Query g(&db, &t);
        // Each generator is set to the last key used. The program's next inserts then continue
        // from the following key instead of colliding with the demo rows.
        const std::pair<const char *, long long> gens[] = {
            {"G_SPRAWY", cases},
            {"G_TERMINY", keyTerminy},
            {"G_Historia_akt", keyHistoria},
            {"G_Koszty", keyKoszty},
            {"G_Wynagrodzenie", keyWynagrodzenie},
            {"G_Powods", keyPowods},
            {"G_Pozwani", keyPozwani},
            {"G_Terminy_procesowe", keyDeadlines},
        };
        for (const auto &[name, value] : gens) {
            g.setSql({QStringLiteral("SET GENERATOR %1 TO %2").arg(QLatin1String(name)).arg(value)});
            g.execute();
        }
        // Everything above becomes visible in one commit. The party word index and the change
        // history are built only afterwards, so the demo rows are not recorded as changes.
        t.commit();
        // The parties' word index, as the program makes it at its first start.
        cases::PreparePartyWords(db, TDM::TransactionParams());
        // The record of changes, made after the load: it records what people
        // change from here on, not the demo's making.
        cases::PrepareChangeHistory(db, TDM::TransactionParams());
        // The database is closed and opened once more with force_write=1. This second open only
        // applies the setting to the finished file; no data is written.
        db.close();
        db.setParams(params + QStringList{QStringLiteral("force_write=1")});
        db.open();
        db.close();
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "demodata: %s\n", e.message().toLocal8Bit().constData());
        QFile::remove(path);
        return 1;
    }
    // elapsed() is in milliseconds, printed as seconds with one decimal.
    std::printf("demodata: %d cases written to %s in %.1f s\n", cases, qPrintable(path), clock.elapsed() / 1000.0);
    return 0;
}
