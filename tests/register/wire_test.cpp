// What crosses the network between a desk and the office's server: the
// loopback traffic on the server's port captured with tcpdump while a desk
// logs in, loads the register and opens a case holds none of the case's
// texts and not the password; a server that will not encrypt is refused
// and gets none of them either. Capturing needs root; elsewhere the tests
// are skipped and say why.

#include "register/Frmmain.h"
#include "reports/Datamodulereports.h"
#include "store/Datamodule.h"

#include "support/dbfixture.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

using testsupport::FirebirdServer;

const QString kTcpdump = QStringLiteral("/usr/bin/tcpdump");

// The case's texts that must not be seen on the wire.
const QStringList kTexts = {QStringLiteral("Przybyszewska Klementyna"), QStringLiteral("ul. Tajemnicza 17"),
                            QStringLiteral("Ugoda poufna na kwotę 250 000 zł")};

// tcpdump writing every packet to or from a port of the loopback interface
// into a file, from its start (it has said it listens) to stop().
class Capture {
public:
    Capture(int port, const QString &file) : file_(file)
    {
        process_.setProgram(kTcpdump);
        process_.setArguments({QStringLiteral("-i"), QStringLiteral("lo"), QStringLiteral("-U"),
                               QStringLiteral("--immediate-mode"), QStringLiteral("-Z"), QStringLiteral("root"),
                               QStringLiteral("-s"), QStringLiteral("0"), QStringLiteral("-w"), file,
                               QStringLiteral("tcp port %1").arg(port)});
        process_.setReadChannel(QProcess::StandardError);
        process_.start();
        QByteArray said;
        while (process_.waitForReadyRead(10000)) {
            said += process_.readAllStandardError();
            if (said.contains("listening on"))
                return;
        }
        said += process_.readAllStandardError();
        error_ = QString::fromLocal8Bit(said);
    }
    ~Capture() { stop(); }
    const QString &error() const { return error_; }
    // What tcpdump said at its end (packets captured, dropped).
    const QString &summary() const { return summary_; }
    // Ends the capture and returns what it caught.
    QByteArray stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            // Let the last packets reach the file: tcpdump drops what it
            // has not handed over when it is interrupted.
            QThread::msleep(1000);
            ::kill(pid_t(process_.processId()), SIGINT);
            if (!process_.waitForFinished(10000))
                process_.kill();
            summary_ = QString::fromLocal8Bit(process_.readAllStandardError());
        }
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QProcess process_;
    QString file_;
    QString error_;
    QString summary_;
};

// Whether the captured bytes hold the text in any form it could travel in.
bool carries(const QByteArray &captured, const QString &text)
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    for (const QByteArray &form : {text.toUtf8(), text.toLatin1(), utf16})
        if (captured.contains(form))
            return true;
    // WIN1250, the register's character set: the texts' ASCII stretches.
    for (const QString &part : text.split(QLatin1Char(' ')))
        if (part.size() >= 6 && captured.contains(part.toUtf8()))
            return true;
    return false;
}

class Wire : public testsupport::OfficeTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "capturing the loopback traffic with tcpdump needs root";
        if (!QFileInfo::exists(kTcpdump))
            GTEST_SKIP() << "tcpdump is missing (scripts/setup installs it)";
        OfficeTest::SetUp();
    }
    QTemporaryDir dir;
};

TEST_F(Wire, ADesksTrafficCarriesNoTextOfTheCaseNorThePassword)
{
    const QString lp = otherDeskAddsCase(QStringLiteral("3/11"), kTexts[0]);
    commit(connect(),
           {QStringLiteral("UPDATE Sprawy SET Adres = '%1' WHERE Lp = %2").arg(kTexts[1], lp),
            QStringLiteral("UPDATE Szczegoly SET Notatki = '%1' WHERE Lp_Sprawy = %2").arg(kTexts[2], lp)});
    // The desk logs in while the capture runs.
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    Capture capture(server().port(), dir.filePath(QStringLiteral("desk.pcap")));
    ASSERT_TRUE(capture.error().isEmpty()) << capture.error().toStdString();
    DM = new TDM(nullptr, choice());
    ASSERT_TRUE(DM->Connection().connected()) << DM->OpenCheck().reason.toStdString();
    DMRep = new TDMRep(DM);
    {
        TMain main;
        Main = &main;
        main.LoadCaseList();
        ASSERT_EQ(DM->CaseList()->recordCount(), 1);
        bool shown = false;
        EXPECT_TRUE(testsupport::withModal([&] { main.OpenCaseDetails(lp); },
                                           [&](QWidget *w) {
                                               // The details window shows the texts the wire must not.
                                               shown = true;
                                               qobject_cast<QDialog *>(w)->reject();
                                           }));
        EXPECT_TRUE(shown);
        Main = nullptr;
    }
    const QByteArray captured = capture.stop();
    // The capture caught the desk's traffic (the register's rows among it).
    EXPECT_GT(captured.size(), 4000) << "the capture is nearly empty: " << capture.summary().toStdString();
    for (const QString &text : kTexts)
        EXPECT_FALSE(carries(captured, text)) << text.toStdString();
    EXPECT_FALSE(carries(captured, server().sysdbaPassword()));
    EXPECT_FALSE(captured.contains("SELECT") || captured.contains("Select") || captured.contains("Sprawy"));
}

TEST_F(Wire, AServerThatWillNotEncryptIsRefusedAndGetsNothing)
{
    testsupport::ServerSettings settings;
    settings.wireCrypt = QStringLiteral("Disabled");
    FirebirdServer plain(QString(), settings);
    // The register made there with the engine's own tool, whose connections
    // do not insist on encryption, before the capture starts.
    const QString path = plain.databasePath(QStringLiteral("plain.fdb"));
    QProcess isql;
    isql.setWorkingDirectory(QStringLiteral(WOKANDOR_SOURCE_DIR));
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), QStringLiteral("-password"), plain.sysdbaPassword()});
    isql.write(
        QStringLiteral("CREATE DATABASE '%1:%2' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;\n"
                       "INPUT 'db/schema.sql';\nCOMMIT;\n"
                       "INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Adres) VALUES (1, '3/11', 2110003, '%3', '%4');\n"
                       "COMMIT;\n")
            .arg(plain.server(), path, kTexts[0], kTexts[1])
            .toUtf8());
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    ASSERT_EQ(isql.exitCode(), 0) << isql.readAll().toStdString();

    Capture capture(plain.port(), dir.filePath(QStringLiteral("plain.pcap")));
    ASSERT_TRUE(capture.error().isEmpty()) << capture.error().toStdString();
    store::DatabaseChoice c;
    c.onServer = true;
    c.host = QStringLiteral("127.0.0.1");
    c.port = plain.port();
    c.file = path;
    c.user = FirebirdServer::sysdbaUser();
    c.password = plain.sysdbaPassword();
    {
        TDM desk(nullptr, c);
        EXPECT_FALSE(desk.Connection().connected());
        EXPECT_EQ(desk.OpenCheck().fault, store::DatabaseFault::Insecure);
        EXPECT_TRUE(
            desk.OpenCheck().reason.contains(QStringLiteral("na serwerze 127.0.0.1, port %1").arg(plain.port())))
            << desk.OpenCheck().reason.toStdString();
    }
    const QByteArray captured = capture.stop();
    EXPECT_GT(captured.size(), 100) << "the attempt was not captured: " << capture.summary().toStdString();
    for (const QString &text : kTexts)
        EXPECT_FALSE(carries(captured, text)) << text.toStdString();
    EXPECT_FALSE(carries(captured, plain.sysdbaPassword()));
    EXPECT_FALSE(captured.contains("Sprawy"));
}

} // namespace
