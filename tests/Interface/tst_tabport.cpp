/*
 * Runs the port settings page against a made-up port list held in memory. Before each test a port
 * model is filled from that list and a page for its second port is built in a new host window;
 * afterwards both are destroyed. The tests type or choose values in the page's input widgets, then
 * read the outcome back from the port's settings, the model's roles and the page's own rows. Rows
 * are addressed by position, so the order checked by the caption test underlies the other tests.
 */
#include "appearancesetup.h"
#include "editfield.h"
#include "hintspinbox.h"
#include "modellog.h"
#include "modelports.h"
#include "porthandler.h"
#include "portparameters.h"
#include "prfield.h"
#include "settings.h"
#include "tabport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestTabPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setupAppearance();
        // Owned by the test object and made once, so it outlives the model and page that are
        // rebuilt for each test.
        m_log = new ModelLog(this);
    }

    void init()
    {
        m_ports = std::make_unique<ModelPorts>();
        m_available = {listed(QStringLiteral("ttyS0")), listed(QStringLiteral("ttyS1"))};
        // The lister has to be in place before refresh() so that the model is filled from
        // m_available. It captures this, not a copy of the list, so a test changes the system's
        // ports by assigning m_available and refreshing again.
        m_ports->setPortLister([this]() { return m_available; });
        m_ports->refresh();
        m_host = std::make_unique<QWidget>();
        m_host->resize(700, 500);
        // Index 1 is ttyS1 with serial number "B". The page belongs to the host window and goes
        // with it.
        m_page = new TabPort(m_ports->ports().at(1), m_host.get());
        m_host->show();
    }

    void cleanup()
    {
        // The page was built on a port taken from the model, so the window holding it goes first.
        m_host.reset();
        m_ports.reset();
    }

    void showsTheNineSettings()
    {
        const QList<PrField *> &rows = m_page->rows();
        QStringList captions;
        for (PrField *row : rows)
            captions << row->label()->text();
        QCOMPARE(captions, QStringList({"Название", "Таймаут, мс", "Количество перезапросов",
                                        "Режим работы порта", "Управление потоком", "Журналирование обмена",
                                        "Порт", "Описание", "Серийный номер"}));
        // Rows 0 and 6 start with the same text but are separate settings: typedPortName changes
        // the port and expects the name to stay.
        QCOMPARE(rows.at(0)->field()->parameter()->toString(), QStringLiteral("ttyS1"));
        QCOMPARE(rows.at(6)->field()->parameter()->toString(), QStringLiteral("ttyS1"));
        QCOMPARE(rows.at(8)->field()->parameter()->toString(), QStringLiteral("B"));
    }

    void timeoutAppliesAtOnce()
    {
        // Settings is shared by all tests, so the flag is cleared here; otherwise a true left by
        // an earlier edit would satisfy the last check.
        Settings::instance()->portsChanged = false;
        auto *box = qobject_cast<HIntSpinBox *>(m_page->rows().at(1)->field()->inputWidget());
        QVERIFY(box);
        box->setFocus();
        // Selecting the old value makes the typed digits replace it instead of being added to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("500"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(m_ports->ports().at(1)->settings().timeout, 500);
        // The neighbouring port keeps its default, which shows that the edit reached only the
        // page's own port.
        QCOMPARE(m_ports->ports().at(0)->settings().timeout, PortSettings::defaultTimeout);
        QVERIFY(Settings::instance()->portsChanged);
    }

    void rtsWithPauseStoresFlowThree()
    {
        auto *box = qobject_cast<QComboBox *>(m_page->rows().at(4)->field()->inputWidget());
        QVERIFY(box);
        // The entry is looked up by its text, so the test depends on the wording but not on its
        // place in the list.
        box->setCurrentIndex(box->findText(QStringLiteral("Установка RTS с паузой")));
        QCOMPARE(m_ports->ports().at(1)->settings().flow, quint8(PortSettings::FlowRtsKeying));
    }

    void readOnlyRowsCannotApply()
    {
        for (int row = 7; row < 9; ++row) {
            QWidget *input = m_page->rows().at(row)->field()->inputWidget();
            QVERIFY(!input->isEnabled());
        }
        // Even a forced edit of a read-only row does not reach the port.
        auto *line = qobject_cast<QLineEdit *>(m_page->rows().at(7)->field()->inputWidget());
        line->setText(QStringLiteral("other"));
        // QLineEdit::setText() does not emit editingFinished, so the signal is sent by hand to
        // imitate a finished edit.
        emit line->editingFinished();
        QCOMPARE(m_ports->ports().at(1)->settings().description, QString());
    }

    void portFieldOffersTheListedPorts()
    {
        auto *box = qobject_cast<QComboBox *>(m_page->rows().at(6)->field()->inputWidget());
        QVERIFY(box && box->isEditable() && box->isEnabled());
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        // The page's own port comes first, although the lister returns ttyS0 before ttyS1.
        QCOMPARE(offered, QStringList({"ttyS1", "ttyS0"}));
        QCOMPARE(box->currentText(), QStringLiteral("ttyS1"));
    }

    void typedPortName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("serialNumber");
        QTest::newRow("pseudo-terminal") << "/dev/pts/7"
                                         << "/dev/pts/7" << QString();
        QTest::newRow("stable name") << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
                                     << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
                                     << QString();
        // The path matches the listed ttyS0, so its serial number "A" is taken over, yet the port
        // name stays as typed, with the "/dev/" prefix.
        QTest::newRow("a listed port by its path") << "/dev/ttyS0"
                                                   << "/dev/ttyS0"
                                                   << "A";
        QTest::newRow("blank keeps the port") << "   "
                                              << "ttyS1"
                                              << "B";
    }

    // A device path the system does not list can be typed; the adapter's details follow the port.
    void typedPortName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, portName);
        QFETCH(QString, serialNumber);
        auto *box = qobject_cast<QComboBox *>(m_page->rows().at(6)->field()->inputWidget());
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);

        const PortSettings s = m_ports->ports().at(1)->settings();
        QCOMPARE(s.portName, portName);
        QCOMPARE(s.serialNumber, serialNumber);
        // Only the connection changes: the port's display name is still the one it was created
        // with.
        QCOMPARE(s.name, QStringLiteral("ttyS1"));
        QCOMPARE(m_ports->data(m_ports->index(1, 0), ModelPorts::PortNameRole).toString(), portName);
        QCOMPARE(m_page->rows().at(8)->field()->parameter()->toString(), serialNumber);
        // The box may be updated through the event loop, hence the retrying compare. For blank
        // input this means the three spaces give way to "ttyS1" again.
        QTRY_COMPARE(box->currentText(), portName);
    }

    void typedNameIsTakenAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("beginning of an earlier name") << "/dev/pts/8";
        // "ttyS" begins both listed names, ttyS0 and ttyS1, and must still be stored as four
        // letters.
        QTest::newRow("bare beginning") << "ttyS";
        QTest::newRow("another letter case") << "TTYS0";
    }

    // Earlier names are offered in the list, never filled into what is typed: "/dev/pts/8" and
    // Return is not "/dev/pts/88", another modem.
    void typedNameIsTakenAsTyped()
    {
        QFETCH(QString, typed);
        // Refreshing can close an open page, so the window is dropped first and a new one is built
        // after the list has changed.
        m_host.reset();
        PortSettings other = listed(QStringLiteral("/dev/pts/88"));
        // listed() would give this port "B", the same serial number as ttyS1; "C" keeps the two
        // apart.
        other.serialNumber = QStringLiteral("C");
        m_available = {other, listed(QStringLiteral("ttyS0")), listed(QStringLiteral("ttyS1"))};
        m_ports->refresh();
        m_host = std::make_unique<QWidget>();
        m_host->resize(700, 500);
        QCOMPARE(m_ports->ports().size(), 3);
        m_page = new TabPort(m_ports->ports().at(2), m_host.get());
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        auto *box = qobject_cast<QComboBox *>(m_page->rows().at(6)->field()->inputWidget());
        QVERIFY(box);
        // The longer name must be on offer, or there would be nothing to complete to and the test
        // would prove little.
        QCOMPARE(box->findText(QStringLiteral("/dev/pts/88")) >= 0, true);
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        // Checked before Return, so that text filled in while typing is noticed separately from a
        // wrong value being applied.
        QCOMPARE(box->lineEdit()->text(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);

        QCOMPARE(m_ports->ports().at(2)->settings().portName, typed);
        QTRY_COMPARE(box->currentText(), typed);
    }

    // Marked absent by a refresh: the same name typed again is a port as soon as it opens.
    void retypedNameThatOpensClearsTheMark()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("modem"));
        m_host.reset();
        PortSettings modem = listed(link);
        // The name ends in "m", so listed() gave it "B", the number ttyS1 already has.
        modem.serialNumber.clear();
        m_available = {listed(QStringLiteral("ttyS0")), listed(QStringLiteral("ttyS1")), modem};
        // The first refresh adds the port, the second no longer finds it. It stays third in the
        // model, marked absent.
        m_ports->refresh();
        m_available = {listed(QStringLiteral("ttyS0")), listed(QStringLiteral("ttyS1"))};
        m_ports->refresh();
        QCOMPARE(m_ports->ports().size(), 3);
        QVERIFY(m_ports->ports().at(2)->settings().absent);
        // The link is made only after the port was marked, so the path becomes something that can
        // be opened without any refresh noticing it.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));

        m_host = std::make_unique<QWidget>();
        m_host->resize(700, 500);
        m_page = new TabPort(m_ports->ports().at(2), m_host.get());
        m_host->show();
        auto *box = qobject_cast<QComboBox *>(m_page->rows().at(6)->field()->inputWidget());
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), link);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);

        // The name equals the one stored before, so the edit has to take effect even though the
        // text has not changed.
        QCOMPARE(m_ports->ports().at(2)->settings().portName, link);
        QVERIFY(!m_ports->ports().at(2)->settings().absent);
        QVERIFY(!m_ports->data(m_ports->index(2, 0), ModelPorts::DetailsRole).toString().contains(
            QStringLiteral("нет в системе")));
    }

    void refreshingThePortListClosesThePage()
    {
        // QPointer turns null when the page is destroyed, while m_page would keep the old address.
        QPointer<TabPort> page = m_page;
        m_available = {listed(QStringLiteral("ttyS0"))};
        m_ports->refresh();
        // Carries out pending deleteLater() calls at once, which ordinary event processing may
        // postpone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(page.isNull());
    }

private:
    // Derives the serial number from the last character: "ttyS0" gives "A", any other ending gives
    // "B", so "ttyS1" and "/dev/pts/88" share one unless the caller changes it.
    static PortSettings listed(const QString &portName)
    {
        PortSettings s;
        s.portName = portName;
        s.serialNumber = portName.right(1) == QLatin1String("0") ? QStringLiteral("A") : QStringLiteral("B");
        return s;
    }

    ModelLog *m_log = nullptr;
    std::unique_ptr<ModelPorts> m_ports;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host; after m_host.reset() it must be assigned again before use.
    TabPort *m_page = nullptr;
    // What the lister reports; a change shows in the model only after the next refresh().
    QList<PortSettings> m_available;
};

QTEST_MAIN(TestTabPort)
#include "tst_tabport.moc"
