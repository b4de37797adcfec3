// A drop's upload as the bar starts it, through GIO and GVfs on a private session bus, into real
// FTP and SFTP servers on 127.0.0.1: what arrives, what is asked, what a stop and a failure leave.
#include "desktop/desktopservices_qt.h"
#include "desktop/upload.h"

#include <QtTest>

static const QString user = "up", password = "p w:1";

static QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

static void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
}

// Every file below `folder`, by relative path, with its bytes.
static QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = bytes(path);
    }
    return files;
}

// What an upload said, in order.
struct Seen {
    QStringList exists;
    QList<Upload::Progress> progress;
    int finished = 0, uploaded = -1;
    QString error;
    bool stopped = false;
    std::unique_ptr<Upload> upload; // goes first, before what it reports to
};

class tst_upload : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QProcess m_bus;
    std::vector<std::unique_ptr<QProcess>> m_servers;
    QtDesktopServices m_services;
    QStringList m_refused;

    // A server of `kind` serving a new folder; returns the address of its folder "in/".
    QString site(const QString& kind, int rate = 0)
    {
        const QString root = m_dir.filePath(kind + QString::number(m_servers.size())), log = root + ".log";
        QDir().mkpath(root + "/in/locked");
        auto& server = m_servers.emplace_back(std::make_unique<QProcess>());
        server->start("/usr/bin/python3",
                      { SITESERVERS, kind, user, password, root, log, QString::number(rate), "in/locked" });
        QRegularExpressionMatch port;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((port = QRegularExpression("port (\\d+)").match(bytes(log))).hasMatch(), 30000);
        }();
        return kind + "://" + user + ':' + QUrl::toPercentEncoding(password) + "@127.0.0.1:" + port.captured(1)
            + "/in/";
    }
    QString served(const QString& address, const QString& name = {}) const
    {
        const int n = m_servers.size() - 1;
        return m_dir.filePath(address.section(':', 0, 0) + QString::number(n) + "/in/" + name);
    }

    Upload* upload(const QStringList& paths, const QString& address, Seen& seen)
    {
        Upload* up = m_services.upload(paths, address, nullptr);
        seen.upload.reset(up);
        connect(up, &Upload::exists, this, [&seen](const QString& name) { seen.exists << name; });
        connect(up, &Upload::progress, this, [&seen](const Upload::Progress& p) { seen.progress << p; });
        connect(up, &Upload::finished, this, [&seen](int uploaded, const QString& error, bool stopped) {
            ++seen.finished, seen.uploaded = uploaded, seen.error = error, seen.stopped = stopped;
        });
        up->start();
        return up;
    }
    static void waitend(const Seen& seen) { QTRY_VERIFY_WITH_TIMEOUT(seen.finished, 60000); }

private slots:
    void initTestCase()
    {
        // GVfs, started by the bus, keeps its state in this home, and its daemons end with the bus.
        const QString home = m_dir.filePath("home"), runtime = m_dir.filePath("runtime");
        QDir().mkpath(home), QDir().mkpath(runtime),
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", home.toUtf8()), qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("XDG_DATA_DIRS", "/usr/share"), qputenv("GIO_USE_VFS", "gvfs");
        m_bus.start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
        QVERIFY(m_bus.waitForReadyRead(10000));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        m_services.loginrefused = [this](const QString& address) {
            m_refused << address;
        };
    }
    void cleanupTestCase()
    {
        for (auto& server : m_servers)
            server->kill(), server->waitForFinished();
        m_bus.kill(), m_bus.waitForFinished();
    }

    void arrive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ftp") << "ftp";
        QTest::newRow("sftp") << "sftp";
    }
    // Files and a folder with a subfolder, into a folder on the site that holds one of them already.
    void arrive()
    {
        QFETCH(QString, kind);
        const QString address = site(kind), local = m_dir.filePath("local-" + kind);
        const QByteArray big = QByteArray("\0\xfe\r\n\x80", 5).repeated(60000);
        write(local + "/plain.txt", "one\r\n");
        write(local + "/é and space.bin", big);
        write(local + "/folder/a.txt", "a");
        write(local + "/folder/sub/.hidden", "");
        write(local + "/folder/sub/b é.txt", big.left(70000));
        QDir().mkpath(local + "/folder/empty");
        write(served(address, "folder/there.txt"), "on the site");
        const QMap<QString, QByteArray> before = tree(local);

        Seen seen;
        upload({ local + "/plain.txt", local + "/é and space.bin", local + "/folder/" }, address, seen);
        waitend(seen);
        QCOMPARE(std::tuple(seen.error, seen.uploaded, seen.stopped, seen.exists),
                 std::tuple(QString(), 5, false, QStringList()));
        QMap<QString, QByteArray> expected = before;
        expected["folder/there.txt"] = "on the site";
        QCOMPARE(tree(served(address)), expected);
        QVERIFY(QFileInfo(served(address, "folder/empty")).isDir());
        QCOMPARE(tree(local), before);
        const Upload::Progress last = seen.progress.last();
        QCOMPARE(QList<qint64>({ last.index, last.count, last.done, last.total }),
                 QList<qint64>({ 5, 5, 370006, 370006 }));
    }

    void exists_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("forall");
        QTest::newRow("skip, then replace") << false << false;
        QTest::newRow("skip for all") << false << true;
        QTest::newRow("replace for all") << true << true;
    }
    // Two names already there: nothing is written until the answer, which `forall` gives both;
    // else the second is answered the other way.
    void exists()
    {
        QFETCH(bool, replace);
        QFETCH(bool, forall);
        const QString address = site("ftp"), local = m_dir.filePath("exists");
        write(local + "/a.txt", "new a"), write(local + "/b.txt", "new b"), write(local + "/c.txt", "new c");
        write(served(address, "a.txt"), "old a"), write(served(address, "c.txt"), "old c");
        Seen seen;
        Upload* up = upload({ local + "/a.txt", local + "/b.txt", local + "/c.txt" }, address, seen);
        QTRY_COMPARE_WITH_TIMEOUT(seen.exists, QStringList { "a.txt" }, 60000);
        QCOMPARE(bytes(served(address, "a.txt")), "old a");
        up->answer(replace, forall);
        if (!forall) {
            QTRY_COMPARE_WITH_TIMEOUT(seen.exists.size(), 2, 60000);
            QCOMPARE(bytes(served(address, "b.txt")), "new b");
            QCOMPARE(bytes(served(address, "c.txt")), "old c");
            up->answer(!replace, false);
        }
        waitend(seen);
        QCOMPARE(seen.exists, (forall ? QStringList { "a.txt" } : QStringList { "a.txt", "c.txt" }));
        QCOMPARE(seen.uploaded, replace ? 3 : forall ? 1 : 2);
        QCOMPARE(bytes(served(address, "a.txt")) + bytes(served(address, "c.txt")),
                 replace      ? "new anew c"
                     : forall ? "old aold c"
                              : "old anew c");
    }

    // Stopped in the middle of a large file on a slowed site: the file before it stays, it goes.
    void stop()
    {
        const QString address = site("ftp", 20000), local = m_dir.filePath("stop");
        write(local + "/first.txt", "first"), write(local + "/large.bin", QByteArray(40000000, 'x'));
        Seen seen;
        Upload* up = upload({ local + "/first.txt", local + "/large.bin" }, address, seen);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(served(address, "large.bin")).size() > 0, 60000);
        // The progress goes on to tell of the file under way, though GIO reports its bytes in bursts.
        QTRY_VERIFY_WITH_TIMEOUT(seen.progress.last().file == "large.bin" && seen.progress.last().done > 5, 10000);
        up->stop();
        waitend(seen);
        QCOMPARE(std::tuple(seen.finished, seen.uploaded, seen.stopped, seen.error), std::tuple(1, 1, true, QString()));
        QCOMPARE(tree(served(address)), (QMap<QString, QByteArray> { { "first.txt", "first" } }));
    }

    // A failure names the file and the reason in words; what went before it stays.
    void failures()
    {
        const QString address = site("ftp"), port = address.section(':', 3).section('/', 0, 0);
        const QString local = m_dir.filePath("fail"), wrong = "ftp://up:wrong@127.0.0.1:" + port + "/in/";
        write(local + "/a.txt", "a"), write(local + "/dir/c.txt", "c"), write(served(address, "dir"), "a file");
        const auto run = [&](const QStringList& names, const QString& to) {
            Seen seen;
            QStringList paths;
            for (const QString& name : names)
                paths << local + '/' + name;
            upload(paths, to, seen);
            waitend(seen);
            return QString::number(seen.uploaded) + ' ' + seen.error;
        };
        QCOMPARE(run({ "a.txt" }, wrong),
                 "0 Could not log in to ftp://up@127.0.0.1:" + port
                     + "/in/: the site refused the user ID and password");
        QCOMPARE(m_refused, QStringList { wrong });
        QCOMPARE(run({ "a.txt" }, address + "locked/"), "0 Could not upload a.txt: Operation failed");
        QCOMPARE(run({ "a.txt", "dir" }, address), "1 Could not make the folder dir on the site: a file has its name");
        QCOMPARE(tree(served(address)), (QMap<QString, QByteArray> { { "a.txt", "a" }, { "dir", "a file" } }));
    }
};

QTEST_GUILESS_MAIN(tst_upload)
#include "tst_upload.moc"
