/*
 * Checks ModelPortsItemDelegate, which paints a row of the port list and handles its button, check
 * box and name editor. For each test init() builds a ModelPorts fed by a fixed list of ports
 * instead of real hardware, plus a visible table with the delegate on it, and cleanup() takes them
 * down. Mouse tests click at places computed from the delegate and the style, then look at
 * signals, port settings or open editors. Drawing tests paint a row into an image with chosen
 * palette colours and count or locate pixels of those colours.
 */
#include "appearancesetup.h"
#include "appfonts.h"
#include "modellog.h"
#include "modelports.h"
#include "modelportsitemdelegate.h"
#include "porthandler.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

PortSettings listed(const QString &portName, const QString &serial)
{
    PortSettings s;
    s.portName = portName;
    s.serialNumber = serial;
    s.description = QStringLiteral("Адаптер");
    return s;
}

// Pixels of exactly this colour inside the rectangle.
int countColour(const QImage &image, const QRect &rect, QRgb colour)
{
    // Both ends are included because QRect's right() and bottom() are the last pixels inside.
    // Smoothed glyph edges have mixed colours and do not count, so a result says that a colour was
    // used, not how large the text is.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

class TestPortDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; the log model becomes a child of the test object and is deleted
    // with it.
    void initTestCase()
    {
        setupAppearance();
        m_log = new ModelLog(this);
    }

    // The rows of these ports alone: a refresh keeps the ports listed before, marked absent.
    void showOnly(const QList<PortSettings> &available)
    {
        // Kept in a plain pointer until the end: the view must move to the new model before
        // m_ports.reset() destroys the old one.
        auto *model = new ModelPorts;
        model->setPortLister([available]() { return available; });
        model->refresh();
        m_view->setModel(model);
        m_delegate = new ModelPortsItemDelegate(model, m_view.get());
        m_view->setItemDelegate(m_delegate);
        m_ports.reset(model);
    }

    // Runs before every test function and again for each data row, so a port switched on or an
    // editor opened in one does not reach the next.
    void init()
    {
        m_ports.reset(new ModelPorts);
        const QList<PortSettings> available = {listed(QStringLiteral("ttyS0"), QStringLiteral("A")),
                                               listed(QStringLiteral("ttyS1"), QStringLiteral("B")),
                                               listed(QStringLiteral("ttyS2"), QStringLiteral("C"))};
        // The list is captured by copy, since the lister can be called again after this function
        // has returned. It is set before refresh(), which fills the rows from it.
        m_ports->setPortLister([available]() { return available; });
        m_ports->refresh();
        m_view.reset(new QTableView);
        m_view->setModel(m_ports.get());
        // The view is the delegate's parent and deletes it; m_delegate only points to it.
        m_delegate = new ModelPortsItemDelegate(m_ports.get(), m_view.get());
        m_view->setItemDelegate(m_delegate);
        m_view->horizontalHeader()->setStretchLastSection(true);
        m_view->resize(700, 200);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // The view goes first, together with its delegate, while the model they both point to still
    // exists.
    void cleanup()
    {
        m_view.reset();
        m_ports.reset();
    }

    void sizeHintIsTheRowHeight()
    {
        QCOMPARE(m_delegate->sizeHint(QStyleOptionViewItem(), m_ports->index(0, 0)), QSize(0, 25));
    }

    // The press and the release each cause one dataChanged for row 0: the first draws the button
    // pressed, the second raises it even though the click was dropped.
    void releaseOffTheButtonOpensNothing()
    {
        QSignalSpy edit(m_delegate, &ModelPortsItemDelegate::signalEditButton);
        QSignalSpy changed(m_ports.get(), &QAbstractItemModel::dataChanged);
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, buttonCentre(0));
        QCOMPARE(changed.count(), 1);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, textPoint(0));
        QCOMPARE(edit.count(), 0);
        // The button is drawn raised again.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
    }

    // A view hands a release to the delegate only over the pressed row; the delegate itself
    // answers a release over another row's button, and raises the pressed one again.
    void releaseOverAnotherButtonOpensThatRow()
    {
        // The button of row 1 is pressed and the release comes over that of row 2: the signal must
        // carry 2, while the last repaint must be for row 1.
        QSignalSpy edit(m_delegate, &ModelPortsItemDelegate::signalEditButton);
        QSignalSpy changed(m_ports.get(), &QAbstractItemModel::dataChanged);
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, buttonCentre(1));
        QStyleOptionViewItem option;
        // The delegate finds the button from this rectangle, so it has to be that of row 2,
        // matching the index passed below.
        option.rect = rowRect(2);
        QMouseEvent release(QEvent::MouseButtonRelease, buttonCentre(2), Qt::LeftButton, Qt::NoButton, {});
        m_delegate->editorEvent(&release, m_ports.get(), option, m_ports->index(2, 0));
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.first().at(0).toInt(), 2);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
    }

    void doubleClickOnTheButtonOpensNoEditor()
    {
        doubleClick(buttonCentre(0));
        QVERIFY(!editorOpen());
        // Elsewhere on the row the double click still edits the name.
        doubleClick(textPoint(1));
        QVERIFY(editorOpen());
    }

    // Two clicks at the same point, on and then off, show that the box toggles and does not merely
    // set.
    void checkBoxStillSwitchesThePort()
    {
        const QRect row = m_view->visualRect(m_ports->index(1, 0));
        QStyleOptionViewItem option;
        option.rect = row;
        const QStyleOption plain;
        const QRect indicator = m_view->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &plain);
        // The middle of the box: with an indicator 13 pixels wide this is 3 + 6 + 1 = 10 pixels
        // from the row's left edge.
        const QPoint point(row.left() + 3 + indicator.width() / 2 + 1, row.center().y());
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);
        QVERIFY(m_ports->ports().at(1)->settings().check);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);
        QVERIFY(!m_ports->ports().at(1)->settings().check);
    }

    void textColours_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("plain") << false;
        QTest::newRow("selected") << true;
    }

    // Distinct palette colours show which pen drew which text.
    void textColours()
    {
        QFETCH(bool, selected);
        QPalette palette;
        palette.setColor(QPalette::WindowText, QColor(0, 160, 0));
        palette.setColor(QPalette::Link, QColor(0, 0, 200));
        palette.setColor(QPalette::Mid, QColor(200, 0, 200));
        palette.setColor(QPalette::HighlightedText, QColor(220, 0, 0));
        // Both backgrounds are white, so no fill can be mistaken for one of the text colours.
        palette.setColor(QPalette::Highlight, QColor(255, 255, 255));
        palette.setColor(QPalette::Base, QColor(255, 255, 255));

        const QImage image = render(0, palette, selected, false);
        // The name is looked for in the left third only, so text further right cannot satisfy that
        // check.
        const int third = image.width() / 3;
        const QRect left(0, 0, third, image.height());
        const QRgb name = selected ? qRgb(220, 0, 0) : qRgb(0, 160, 0);
        QVERIFY(countColour(image, left, name) > 0);
        // Compares two truth values: the colour is present exactly when the row is not selected.
        QCOMPARE(countColour(image, image.rect(), qRgb(0, 0, 200)) > 0, !selected);
        QCOMPARE(countColour(image, image.rect(), qRgb(200, 0, 200)) > 0, !selected);
        QCOMPARE(countColour(image, image.rect(), qRgb(0, 160, 0)) > 0, !selected);
    }

    // A switched-on port's name is drawn demi-bold, selected or not: more ink than the same name
    // of a port that is off.
    void switchedOnNameIsBold_data() { textColours_data(); }

    void switchedOnNameIsBold()
    {
        QFETCH(bool, selected);
        QPalette palette;
        palette.setColor(QPalette::WindowText, QColor(0, 160, 0));
        // The same green as the plain text, so one count serves selected and unselected rows
        // alike.
        palette.setColor(QPalette::HighlightedText, QColor(0, 160, 0));
        palette.setColor(QPalette::Highlight, QColor(255, 255, 255));
        palette.setColor(QPalette::Base, QColor(255, 255, 255));
        const QImage off = render(0, palette, selected, false);
        const QImage on = render(0, palette, selected, true);
        const QRect left(0, 0, off.width() / 3, off.height());
        QVERIFY(countColour(on, left, qRgb(0, 160, 0)) > countColour(off, left, qRgb(0, 160, 0)));
    }

    // Stable device paths share long beginnings: cut to the same width they looked alike, elided
    // they keep their different ends, and the whole name is the row's tool tip.
    void longNamesStayApart()
    {
        // The names differ first in the character right after this prefix, so text simply cut off
        // at the right would give three equal rows.
        const QString prefix = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.");
        QList<PortSettings> available;
        for (const char *end : {"0-port0", "1-port0", "2-port0"})
            available << listed(prefix + QLatin1String(end), QString());
        showOnly(available);

        QPalette palette;
        palette.setColor(QPalette::Base, Qt::white);
        QList<QImage> names;
        for (int row = 0; row < 3; ++row) {
            const QImage image = render(row, palette, false, false);
            names << image;
        }
        // Images are compared pixel by pixel. The ports were listed with equal descriptions and
        // serials, so what sets the rows apart is the name.
        QVERIFY(names.at(0) != names.at(1));
        QVERIFY(names.at(1) != names.at(2));
        QVERIFY(names.at(0) != names.at(2));
        QCOMPARE(m_ports->data(m_ports->index(1, 0), Qt::ToolTipRole).toString(), available.at(1).portName);
    }

    // A usual Linux path is drawn whole when the row has room for it, not elided to the column's
    // narrow default.
    void devicePathReadsWhole()
    {
        const QString path = QStringLiteral("/dev/ttyUSB0");
        const QList<PortSettings> available = {listed(path, QString())};
        showOnly(available);
        QPalette palette;
        palette.setColor(QPalette::Link, QColor(0, 0, 200));
        palette.setColor(QPalette::Base, Qt::white);
        const QImage image = render(0, palette, false, false);
        // Starting from the image's width and -1 means that an image without any blue pixel fails
        // the right > left check instead of passing as a very narrow text.
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == qRgb(0, 0, 200)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        QVERIFY(right > left);
        AppFonts *fonts = AppFonts::instance();
        // The width must be measured in the font the row is drawn with; the application font
        // stands in when there is no AppFonts instance.
        const QFont font = fonts ? fonts->mainFont() : QApplication::font();
        const int whole = QFontMetrics(font).horizontalAdvance(path);
        // The first and last glyphs do not fill their advance and smoothed edges do not count, so
        // 4 pixels are allowed. An elided path would fall short by more.
        QVERIFY2(right - left + 1 >= whole - 4, qPrintable(QStringLiteral("%1 of %2 px").arg(right - left + 1).arg(whole)));
    }

private:
    // As a real double click arrives: press, release, double click, release.
    void doubleClick(const QPoint &point)
    {
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, point);
    }

    // Only visible editors count, because a closed one can remain a child of the viewport until
    // its deferred deletion.
    bool editorOpen() const
    {
        const QList<QLineEdit *> editors = m_view->viewport()->findChildren<QLineEdit *>();
        return std::any_of(editors.begin(), editors.end(), [](QLineEdit *e) { return e->isVisible(); });
    }

    QRect rowRect(int row) const { return m_view->visualRect(m_ports->index(row, 0)); }
    // Asks the delegate where the button is, so the tests follow a change of its layout.
    QPoint buttonCentre(int row) const { return m_delegate->buttonRect(rowRect(row)).center(); }
    // 80 pixels in from the left edge lies past the check box and on the name.
    QPoint textPoint(int row) const { return QPoint(rowRect(row).left() + 80, rowRect(row).center().y()); }

    // Paints one row without the view. The check state is written to the model first, because the
    // delegate reads it from there, and it stays set after the call. The 25 pixels of height match
    // the row height the delegate reports.
    QImage render(int row, const QPalette &palette, bool selected, bool on)
    {
        m_ports->setData(m_ports->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        // RGB32 pixels are opaque, so pixel() can be compared directly with qRgb() values.
        QImage image(600, 25, QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette = palette;
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        option.font = QApplication::font();
        QPainter painter(&image);
        m_delegate->paint(&painter, option, m_ports->index(row, 0));
        return image;
    }

    ModelLog *m_log = nullptr;
    std::unique_ptr<ModelPorts> m_ports;
    std::unique_ptr<QTableView> m_view;
    // Owned by the view; it is valid from init() or showOnly() until cleanup() deletes the view.
    ModelPortsItemDelegate *m_delegate = nullptr;
};

QTEST_MAIN(TestPortDelegate)
#include "tst_portdelegate.moc"
