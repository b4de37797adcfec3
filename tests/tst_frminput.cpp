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
    void entersendsok_data();
    void entersendsok();
    void showsagainempty();

private:
    frminput* showlogin();

    QTemporaryDir m_dir;
    FakeDesktopServices m_services;
    std::unique_ptr<frmquaylink> m_main;
    const QByteArray m_book = "ftp://kept\r\n";
};

void tst_frminput::init()
{
    QFile file(m_dir.filePath("ftpurl.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_book);
    file.close();
    m_services = {};
    m_main = std::make_unique<frmquaylink>(m_services, m_dir.path());
    m_main->show();
    m_services.log.clear();
}

void tst_frminput::cleanup()
{
    m_main.reset();
    for (QWidget* top : QApplication::topLevelWidgets())
        delete top;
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
    QTest::addColumn<QString>("userid");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("address");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "ftp://:@";
    QTest::newRow("empty password") << "anna"
                                    << ""
                                    << "ftp.example.com"
                                    << "ftp://anna:@ftp.example.com";
    QTest::newRow("site with its own prefix") << "u"
                                              << "p"
                                              << "ftp://h"
                                              << "ftp://u:p@ftp://h";
    QTest::newRow("spaces kept") << " u "
                                 << " p "
                                 << " h "
                                 << "ftp:// u : p @ h ";
    QTest::newRow("the seven reserved characters, in both fields")
        << "%:@/?#\\"
        << "\\#?/@:%"
        << "h"
        << "ftp://%25%3A%40%2F%3F%23%5C:%5C%23%3F%2F%40%3A%25@h";
    QTest::newRow("a password that would name another host") << "u"
                                                             << "p@ss/word"
                                                             << "site"
                                                             << "ftp://u:p%40ss%2Fword@site";
    QTest::newRow("site goes in as typed") << "u"
                                           << "p"
                                           << "h:21/dir?x#y"
                                           << "ftp://u:p@h:21/dir?x#y";
}

void tst_frminput::composeaddress()
{
    QFETCH(QString, userid);
    QFETCH(QString, password);
    QFETCH(QString, site);
    QFETCH(QString, address);
    QCOMPARE(frminput::composeaddress(userid, password, site), address);
}

void tst_frminput::layout()
{
    frminput* login = showlogin();
    QVERIFY(login);
    QCOMPARE(login->windowTitle(), QStringLiteral("Input"));
    QCOMPARE(login->geometry(), QRect(223, 266, 396, 105));
    QVERIFY(login->windowFlags() & Qt::Tool);
    QVERIFY(!login->parentWidget());
    const QList<std::pair<QWidget*, QRect>> places {
        { login->Text1, QRect(78, 7, 129, 19) },  { login->Label1, QRect(16, 13, 49, 17) },
        { login->Text2, QRect(80, 35, 129, 19) }, { login->Text3, QRect(78, 80, 313, 19) },
        { login->Label2, QRect(16, 41, 65, 17) }, { login->Command1, QRect(328, 40, 57, 20) },
        { login->Label3, QRect(16, 85, 65, 17) }, { login->Label4, QRect(112, 64, 217, 33) },
        { login->P1, QRect(224, -64, 100, 100) },
    };
    for (const auto& [control, place] : places)
        QCOMPARE(control->geometry(), place);
    QCOMPARE(login->Text2->echoMode(), QLineEdit::Normal);
    QVERIFY(login->Text1->hasFocus() || QApplication::focusWidget() == nullptr);
    QCOMPARE(login->Text1->nextInFocusChain(), login->Text2);
    QCOMPARE(login->Text2->nextInFocusChain(), login->Text3);
    QCOMPARE(login->Text3->nextInFocusChain(), login->Command1);
    // The hint lies beneath the site box, which hides all but its first line.
    const QObjectList children = login->children();
    QVERIFY(children.indexOf(login->Label4) < children.indexOf(login->Text3));
    QCOMPARE(login->Label4->palette().color(QPalette::WindowText), QColor(192, 255, 192));
    QVERIFY(!login->Label4->autoFillBackground());
}

void tst_frminput::okaction_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("Yes: advertisement, then the shell, owned by the dialog")
        << int(DesktopServices::Yes)
        << QStringList { "navigate [http://ads.example.com/ads.asp]", "open frminput [ftp://u%40x:p@h] [] [DIR]" };
    QTest::newRow("No: nothing opened") << int(DesktopServices::No) << QStringList {};
}

void tst_frminput::okaction()
{
    QFETCH(int, answer);
    QFETCH(QStringList, after);
    QPointer<frminput> login = showlogin();
    QTest::keyClicks(login->Text1, "u@x");
    QTest::keyClicks(login->Text2, "p");
    QTest::keyClicks(login->Text3, "h");
    m_services.answers = { answer };
    login->Command1->click();

    after.prepend(QStringLiteral("ask [Do you wish to go online?] 20 [Warning]"));
    after.replaceInStrings("[DIR]", '[' + m_dir.path() + ']');
    QCOMPARE(m_services.log, after);
    // The address stays in the bar, typed rather than picked; the book and its file are untouched.
    QCOMPARE(m_main->combourl->currentText(), QStringLiteral("ftp://u%40x:p@h"));
    QCOMPARE(m_main->combourl->currentIndex(), -1);
    QCOMPARE(m_main->combourl->count(), 1);
    QFile file(m_dir.filePath("ftpurl.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_book);
    QTRY_VERIFY(!login);
}

void tst_frminput::entersendsok_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("user ID") << "Text1";
    QTest::newRow("password") << "Text2";
    QTest::newRow("site") << "Text3";
}

void tst_frminput::entersendsok()
{
    QFETCH(QString, box);
    frminput* login = showlogin();
    auto* edit = login->findChild<QLineEdit*>(box);
    QTest::keyClicks(edit, "x");
    m_services.answers = { DesktopServices::No };
    // Whether or not the box takes Enter itself, it gets no character from it.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("x"));
    QCOMPARE(m_services.log.size(), 1);
    QVERIFY(!login->isVisible());
}

void tst_frminput::showsagainempty()
{
    QPointer<frminput> first = showlogin();
    QTest::keyClicks(first->Text1, "someone");
    QCOMPARE(showlogin(), first.data());
    QCOMPARE(first->Text1->text(), QStringLiteral("someone"));
    m_services.answers = { DesktopServices::No };
    first->Command1->click();
    QTRY_VERIFY(!first);

    // The OK emptied nothing in the bar but its combo text; clear it to show the dialog again.
    m_main->setaddress({});
    frminput* second = showlogin();
    QVERIFY(second);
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
