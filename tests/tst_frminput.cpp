#include "common/fonts.h"
#include "common/picturebutton.h"
#include "fakedesktopservices.h"
#include "login_dialog/frminput.h"
#include "main_window/frmquaylink.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class tst_frminput : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void composeaddress_data();
    void composeaddress();
    void layout();
    void okaction_data();
    void okaction();
    void showsagainempty();

private:
    frminput* showlogin();

    QTemporaryDir m_dir;
    FakeDesktopServices m_services;
    std::unique_ptr<frmquaylink> m_main;
};

void tst_frminput::init()
{
    QFile file(m_dir.filePath("ftpurl.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("ftp://kept\r\n") == 12);
    file.close();
    m_services = {};
    m_main = std::make_unique<frmquaylink>(m_services, m_dir.path());
    m_main->show();
}

void tst_frminput::cleanup()
{
    m_main.reset();
    qDeleteAll(QApplication::topLevelWidgets());
}

frminput* tst_frminput::showlogin()
{
    m_main->cmdftp->click();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* login = qobject_cast<frminput*>(top); login && login->isVisible())
            return login;
    }
    return nullptr;
}

void tst_frminput::composeaddress_data()
{
    QTest::addColumn<QStringList>("typed"); // user ID, password, site
    QTest::addColumn<QString>("address");
    QTest::newRow("all empty") << QStringList { "", "", "" } << "ftp://:@";
    QTest::newRow("empty password") << QStringList { "anna", "", "ftp.example.com" } << "ftp://anna:@ftp.example.com";
    QTest::newRow("site with its prefix") << QStringList { "u", "p", "ftp://h" } << "ftp://u:p@ftp://h";
    QTest::newRow("spaces kept") << QStringList { " u ", " p ", " h " } << "ftp:// u : p @ h ";
    QTest::newRow("another host") << QStringList { "u", "p@ss/word", "site" } << "ftp://u:p%40ss%2Fword@site";
    QTest::newRow("all seven") << QStringList { "%:@/?#\\", "\\#?/@:%", "h:21/d?x#y" }
                               << "ftp://%25%3A%40%2F%3F%23%5C:%5C%23%3F%2F%40%3A%25@h:21/d?x#y";
}

void tst_frminput::composeaddress()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, address);
    QCOMPARE(frminput::composeaddress(typed[0], typed[1], typed[2]), address);
}

void tst_frminput::layout()
{
    frminput* login = showlogin();
    QCOMPARE(login->windowTitle(), QStringLiteral("Input"));
    QCOMPARE(login->geometry(), QRect(223, 266, 396, 105));
    QVERIFY(login->windowFlags() & Qt::Tool);
    // Labels lie beneath the boxes: the site box hides all but the hint's first line.
    QVERIFY(login->children().indexOf(login->Label4) < login->children().indexOf(login->Text3));
    QCOMPARE(login->Text3->geometry(), QRect(78, 80, 313, 19));
    QCOMPARE(login->Text1->nextInFocusChain(), login->Text2);
    QCOMPARE(login->Text2->nextInFocusChain(), login->Text3);
    QCOMPARE(login->Text3->nextInFocusChain(), login->Command1);
    QCOMPARE(login->Text2->echoMode(), QLineEdit::Normal);
}

void tst_frminput::okaction_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("after");
    const QStringList opened { "navigate [http://ads.example.com/ads.asp]",
                               "open frminput [ftp://u%40x:p@h] [] [DIR]" };
    QTest::newRow("OK, Yes") << "Command1" << int(DesktopServices::Yes) << opened;
    QTest::newRow("OK, No") << "Command1" << int(DesktopServices::No) << QStringList {};
    QTest::newRow("Enter in user ID") << "Text1" << int(DesktopServices::Yes) << opened;
    QTest::newRow("Enter in password") << "Text2" << int(DesktopServices::No) << QStringList {};
    QTest::newRow("Enter in site") << "Text3" << int(DesktopServices::No) << QStringList {};
}

void tst_frminput::okaction()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(QStringList, after);
    QPointer<frminput> login = showlogin();
    QTest::keyClicks(login->Text1, "u@x");
    QTest::keyClicks(login->Text2, "p");
    QTest::keyClicks(login->Text3, "h");
    m_services.log.clear();
    m_services.answers = { answer };
    if (how == "Command1") {
        login->Command1->click();
    } else {
        auto* box = login->findChild<QLineEdit*>(how);
        const QString before = box->text();
        QTest::keyClick(box, Qt::Key_Return);
        // The box gets no character from the Enter.
        QCOMPARE(box->text(), before);
    }
    // Advertisement, then the shell with the dialog as owner, or nothing after No.
    after.prepend(QStringLiteral("ask [Do you wish to go online?] 20 [Warning]"));
    after.replaceInStrings("[DIR]", '[' + m_dir.path() + ']');
    QCOMPARE(m_services.log, after);
    // The address stays in the bar as typed text; the book and its file are untouched.
    QCOMPARE(m_main->combourl->currentText(), QStringLiteral("ftp://u%40x:p@h"));
    QCOMPARE(m_main->combourl->currentIndex(), -1);
    QCOMPARE(m_main->combourl->count(), 1);
    QFile file(m_dir.filePath("ftpurl.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("ftp://kept\r\n"));
    QTRY_VERIFY(!login);
}

void tst_frminput::showsagainempty()
{
    QPointer<frminput> first = showlogin();
    QTest::keyClicks(first->Text1, "someone");
    QCOMPARE(showlogin(), first.data());
    QCOMPARE(first->Text1->text(), QStringLiteral("someone"));
    first->close();
    QTRY_VERIFY(!first);
    frminput* second = showlogin();
    for (QLineEdit* box : { second->Text1, second->Text2, second->Text3 })
        QVERIFY(box->text().isEmpty());
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    substitutefonts();
    tst_frminput test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_frminput.moc"
