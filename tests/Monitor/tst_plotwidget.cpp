#include "appearancesetup.h"
#include "appstyle.h"
#include "graphfixture.h"
#include "graphlinestyle.h"
#include "graphsamplestore.h"
#include "hcustomplot.h"
#include "hmonitorvaluedisplay.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "qcpaxistickertextprint.h"
#include "settings.h"
#include "watchdog.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(QCPRange)

namespace {

struct TickerProbe : QCPAxisTickerTextPrint
{
    using QCPAxisTickerTextPrint::getTickLabel;
};

struct TimeTickerProbe : QCPAxisTickerTime
{
    using QCPAxisTickerTime::getTickLabel;
};

QMouseEvent mouseEvent(QEvent::Type type, const QPoint &at)
{
    return QMouseEvent(type, at, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

} // namespace

// The plot widget (axes, labels, palette, rescale rule, the model's lock around its own drawing)
// and the monitor's value tile.
class TestPlotWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setupAppearance(); }
    void cleanup() { Settings::instance()->setValue(idFloatDec, 0); }

    void axesAfterSetup();
    void tickLabel_data();
    void tickLabel();
    void paletteColours();
    void rescaleRule_data();
    void rescaleRule();
    void rescaleKeepsRangeWithoutVisibleData();
    void ownReplotsHoldTheModelLockOnce();
    void drawingAndMouseWhilePortsAppend();

    void displayText_data();
    void displayText();
    void displayFontAndHeight_data();
    void displayFontAndHeight();
    void displayClick();
};

void TestPlotWidget::axesAfterSetup()
{
    HCustomPlot plot;
    plot.setupAxes();
    QCOMPARE(plot.xAxis->range(), QCPRange(0, 5000));
    QCOMPARE(plot.yAxis->range(), QCPRange(4, 20));
    auto time = plot.xAxis->ticker().dynamicCast<QCPAxisTickerTime>();
    QVERIFY(time);
    QCOMPARE(time->timeFormat(), QStringLiteral("%h:%m:%s"));
    QVERIFY(plot.yAxis->ticker().dynamicCast<QCPAxisTickerTextPrint>());
    QCOMPARE(plot.yAxis->numberFormat(), QStringLiteral("f"));
    // The axis box: top and right shown, with the bottom and left axes' ranges.
    QVERIFY(plot.xAxis2->visible() && plot.yAxis2->visible());
    QCOMPARE(plot.xAxis2->range(), plot.xAxis->range());
    QVERIFY(!plot.legend->visible());
    QCOMPARE(plot.legend->font().pointSize(), 10);
    QCOMPARE(plot.legend->selectableParts(), QCPLegend::SelectableParts(QCPLegend::spItems));
    // Hours, minutes and seconds since the time base.
    QCOMPARE(static_cast<TimeTickerProbe *>(time.data())->getTickLabel(3723, QLocale::c(), 'f', 0),
             QStringLiteral("01:02:03"));
}

void TestPlotWidget::tickLabel_data()
{
    QTest::addColumn<int>("decimalSetting");
    QTest::addColumn<double>("tick");
    QTest::addColumn<QString>("label");
    QTest::newRow("point") << 1 << 12.5 << "12.5";
    QTest::newRow("comma") << 2 << 12.5 << "12,5";
    QTest::newRow("whole") << 1 << 20.0 << "20";
    QTest::newRow("negative") << 2 << -0.25 << "-0,25";
}

void TestPlotWidget::tickLabel()
{
    QFETCH(int, decimalSetting);
    QFETCH(double, tick);
    QFETCH(QString, label);
    Settings::instance()->setValue(idFloatDec, decimalSetting);
    TickerProbe ticker;
    // The locale and format QCustomPlot passes play no part.
    QCOMPARE(ticker.getTickLabel(tick, QLocale(QLocale::German), 'e', 6), label);
}

void TestPlotWidget::paletteColours()
{
    HCustomPlot plot;
    plot.setupAxes();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    dark.setColor(QPalette::Base, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(230, 230, 200));
    plot.applyPalette(dark);
    for (QCPAxis *axis : {plot.xAxis, plot.yAxis, plot.xAxis2, plot.yAxis2}) {
        QCOMPARE(axis->basePen().color(), QColor(230, 230, 200));
        QCOMPARE(axis->tickPen().color(), QColor(230, 230, 200));
        QCOMPARE(axis->subTickPen().color(), QColor(230, 230, 200));
    }
    QCOMPARE(plot.xAxis->tickLabelColor(), QColor(230, 230, 200));
    QCOMPARE(plot.yAxis->tickLabelColor(), QColor(230, 230, 200));
    QCOMPARE(plot.axisRect()->backgroundBrush().color(), QColor(40, 40, 40));
    const QImage image = plot.toPixmap(100, 100).toImage();
    QCOMPARE(image.pixelColor(0, 0), QColor(20, 20, 20));
}

void TestPlotWidget::rescaleRule_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<bool>("margin");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QCPRange>("time");
    // The value axis starts at 4 .. 20; sample i is taken at i seconds.
    QTest::newRow("margin 2.5 %") << QVector<double>{10, 30, 20} << true << 9.5 << 30.5 << QCPRange(0, 2);
    QTest::newRow("no margin") << QVector<double>{10, 30, 20} << false << 10.0 << 30.0 << QCPRange(0, 2);
    QTest::newRow("equal samples keep the span")
        << QVector<double>{7, 7, 7} << true << -1.4 << 15.4 << QCPRange(0, 2);
    QTest::newRow("already fitting") << QVector<double>{4, 20} << true << 4.0 << 20.0 << QCPRange(0, 1);
    QTest::newRow("gaps are no data")
        << QVector<double>{qQNaN(), 10, qQNaN(), 30} << false << 10.0 << 30.0 << QCPRange(1, 3);
}

void TestPlotWidget::rescaleRule()
{
    QFETCH(QVector<double>, values);
    QFETCH(bool, margin);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QCPRange, time);
    HCustomPlot plot;
    plot.setupAxes();
    QCPGraph *graph = plot.addGraph();
    for (int i = 0; i < values.size(); ++i)
        graph->addData(i, values.at(i));
    HCustomPlot::rescaleAxis(plot.yAxis, margin);
    QVERIFY2(qAbs(plot.yAxis->range().lower - lower) < 1e-9,
             qPrintable(QString::number(plot.yAxis->range().lower)));
    QVERIFY2(qAbs(plot.yAxis->range().upper - upper) < 1e-9,
             qPrintable(QString::number(plot.yAxis->range().upper)));
    HCustomPlot::rescaleAxis(plot.xAxis, false);
    QCOMPARE(plot.xAxis->range(), time);
}

void TestPlotWidget::rescaleKeepsRangeWithoutVisibleData()
{
    HCustomPlot plot;
    plot.setupAxes();
    QCPGraph *graph = plot.addGraph();
    graph->addData(1, 100);
    graph->setVisible(false);
    HCustomPlot::rescaleAxis(plot.yAxis, true);
    HCustomPlot::rescaleAxis(plot.xAxis, false);
    QCOMPARE(plot.yAxis->range(), QCPRange(4, 20));
    QCOMPARE(plot.xAxis->range(), QCPRange(0, 5000));
}

// Every replot reads the shared samples with the model's mutex held, taken once: by the replot
// itself when the caller does not hold it, never again when it does.
void TestPlotWidget::ownReplotsHoldTheModelLockOnce()
{
    Watchdog watchdog(20);
    ModelGraphic model;
    GraphFixture devices(1);
    devices.attach(&model);
    devices.feed(&model, 0, 4.0, 1.5);
    HCustomPlot plot(nullptr, &model);
    plot.setupAxes();
    plot.resize(300, 200);
    {
        std::lock_guard<ModelGraphic> lock(model);
        plot.addItemGraph(model.findItem(ModelGraphicItem::sourceKey(0, 0, 1)), GraphLineStyle());
    }
    QList<bool> heldDuringReplot;
    connect(&plot, &QCustomPlot::beforeReplot, this,
            [&] { heldDuringReplot.append(model.isLockedByCaller()); });

    plot.replot();
    QCOMPARE(heldDuringReplot, QList<bool>{true});
    QVERIFY(!model.isLockedByCaller());

    // A caller that holds the mutex (a redraw of the window) replots without a second lock.
    model.lock();
    plot.replot();
    QVERIFY(model.isLockedByCaller());
    model.unlock();
    QCOMPARE(heldDuringReplot.size(), 2);

    // What dragging, zooming and resizing start: a queued replot, run from the event loop.
    plot.replot(QCustomPlot::rpQueuedReplot);
    QTRY_VERIFY(heldDuringReplot.size() >= 3);
    const int afterQueued = heldDuringReplot.size();
    plot.show();
    plot.resize(320, 220);
    QTRY_VERIFY(heldDuringReplot.size() > afterQueued);
    QVERIFY(!heldDuringReplot.contains(false));
    QVERIFY(!model.isLockedByCaller());
}

// A port thread appends while the user drags, zooms, clicks and resizes. QCustomPlot is not built
// for the sanitizers, so its reads are checked here: every replot and every mouse handler that
// tests the graphs runs with the model's mutex held.
void TestPlotWidget::drawingAndMouseWhilePortsAppend()
{
    Watchdog watchdog(30);
    ModelGraphic model;
    GraphFixture devices(2);
    devices.attach(&model);
    HCustomPlot plot(nullptr, &model);
    plot.setupAxes();
    plot.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
    {
        std::lock_guard<ModelGraphic> lock(model);
        for (ModelGraphicItem *item : model.items()) {
            if (item->type() == ModelGraphicItem::TypeVariable)
                plot.addItemGraph(item, GraphLineStyle())->setVisible(true);
        }
    }
    plot.resize(400, 300);
    plot.show();
    int checked = 0;
    bool unlocked = false;
    auto expectHeld = [&] {
        ++checked;
        unlocked = unlocked || !model.isLockedByCaller();
    };
    connect(&plot, &QCustomPlot::beforeReplot, this, expectHeld);
    connect(&plot, &QCustomPlot::mousePress, this, expectHeld);
    connect(&plot, &QCustomPlot::mouseRelease, this, expectHeld);
    connect(&plot, &QCustomPlot::mouseWheel, this, expectHeld);
    connect(&plot, &QCustomPlot::mouseDoubleClick, this, expectHeld);

    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread port([&] {
        for (int i = 0; !stop; ++i) {
            ModelGraphic::DeviceReadings readings;
            for (auto &reading : readings) {
                reading.present = true;
                reading.value = i % 50;
                reading.readState = 3;
            }
            model.appendReadings(readings, 0, i % 2);
            ++fed;
        }
    });
    QTRY_VERIFY(fed > 100);
    for (int round = 0; round < 40; ++round) {
        const QPoint centre(200 + round % 7, 150 - round % 5);
        QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, centre);
        QCoreApplication::sendEvent(&plot, &press);
        QMouseEvent move(QEvent::MouseMove, centre + QPoint(15, 5), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &move);
        QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, centre + QPoint(15, 5));
        QCoreApplication::sendEvent(&plot, &release);
        QMouseEvent twice(QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &twice);
        QWheelEvent wheel(QPointF(centre), plot.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &wheel);
        plot.resize(400 + round % 3, 300);
        QCoreApplication::processEvents();
        plot.repaint();
    }
    stop = true;
    port.join();
    QVERIFY(checked > 160);
    QVERIFY(!unlocked);
    QVERIFY(!model.isLockedByCaller());
    model.lock();
    QVERIFY(plot.graph(0)->dataCount() > 0);
    model.unlock();
}

void TestPlotWidget::displayText_data()
{
    QTest::addColumn<int>("decimalSetting");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("text");
    QTest::newRow("no value") << 1 << false << QString() << "-";
    QTest::newRow("point") << 1 << true << QStringLiteral("мА") << QStringLiteral("4.500 мА");
    QTest::newRow("comma") << 2 << true << QStringLiteral("мА") << QStringLiteral("4,500 мА");
    QTest::newRow("no units keep the blank") << 1 << true << QString() << "4.500 ";
}

void TestPlotWidget::displayText()
{
    QFETCH(int, decimalSetting);
    QFETCH(bool, hasValue);
    QFETCH(QString, units);
    QFETCH(QString, text);
    Settings::instance()->setValue(idFloatDec, decimalSetting);
    HMonitorValueDisplay display(QStringLiteral(" PV"), 1, nullptr);
    display.setUnit(units);
    display.setDecimals(3);
    if (hasValue)
        display.setValue(4.5);
    QCOMPARE(display.valueText(), text);
    display.resize(260, display.sizeHint().height());
    // Painting goes through the application style in every state.
    QVERIFY(!display.grab().isNull());
}

void TestPlotWidget::displayFontAndHeight_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("valuePoints");
    QTest::newRow("8 points") << 8 << 24;
    QTest::newRow("5 points") << 5 << 20;
}

void TestPlotWidget::displayFontAndHeight()
{
    QFETCH(int, points);
    QFETCH(int, valuePoints);
    QWidget page;
    QFont font = page.font();
    font.setPointSize(points);
    page.setFont(font);
    HMonitorValueDisplay display(QStringLiteral("Ток"), 7, &page);
    QCOMPARE(display.valueFont().pointSize(), valuePoints);
    QCOMPARE(display.headerHeight(), AppStyle::instance()->fixedSize() - 1);
    const int height = display.headerHeight() + QFontMetrics(display.valueFont()).height() + 5;
    QCOMPARE(display.minimumHeight(), height);
    QCOMPARE(display.sizeHint(), QSize(-1, height));
    QCOMPARE(display.key(), 7);
}

void TestPlotWidget::displayClick()
{
    HMonitorValueDisplay display(QStringLiteral("PV"), 1, nullptr);
    display.resize(200, display.sizeHint().height());
    display.show();
    QSignalSpy clicked(&display, &HMonitorValueDisplay::signalClicked);
    QTest::mouseClick(&display, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    QTest::mousePress(&display, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&display, Qt::LeftButton, Qt::NoModifier, QPoint(250, 10));
    QCOMPARE(clicked.count(), 1);

    QSignalSpy changed(&display, &HMonitorValueDisplay::signalValueChanged);
    display.onValueChanged(2.25);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toDouble(), 2.25);
}

QTEST_MAIN(TestPlotWidget)
#include "tst_plotwidget.moc"
