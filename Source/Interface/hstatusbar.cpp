/*
 * Shows the progress of port actions and device tasks in one shared bar, and logs how port actions
 * start and end. Start slots raise a counter and switch the bar and stop button on through
 * showBusy; finish slots lower it and let resetWhenIdle switch them off once both counters are
 * zero. Each start therefore needs its matching finish, or the bar stays busy.
 */
#include "hstatusbar.h"

#include "appicons.h"
#include "hbutton.h"
#include "modellog.h"
#include "modelports.h"
#include "porthandler.h"
#include "systemhandler.h"

#include <QProgressBar>

namespace {

// Results a port action reports.
const uchar resultSuccess = 0;
const uchar resultInterrupted = 2;

} // namespace

HStatusBar::HStatusBar(QWidget *parent) : QStatusBar(parent)
{
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_progress->setEnabled(false);
    m_progress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_progress->setFormat(QString());
    m_progress->setValue(0);

    m_stopButton = new HButton(this);
    m_stopButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    m_stopButton->hide();
    connect(m_stopButton, &HButton::clicked, this, &HStatusBar::onStopButtonPressed);

    addPermanentWidget(m_progress, 1);
    addPermanentWidget(m_stopButton, 0);

    updateHeight();
    updateStopIcon();
}

void HStatusBar::updateHeight()
{
    // The limit follows the font: a font 16 pixels high gives a bar of at most 24.
    setMaximumHeight(fontMetrics().height() + 8);
}

void HStatusBar::updateStopIcon()
{
    m_stopButton->setIcon(AppIcons::instance()->icon(AppIcons::iconClose));
}

void HStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    updateHeight();
}

void HStatusBar::showBusy(const QString &format)
{
    // The bar is shared, so the latest start sets the text and takes the value back to 0, even
    // while earlier work is still running.
    m_progress->setFormat(format);
    m_progress->setValue(0);
    m_progress->setEnabled(true);
    m_stopButton->show();
}

void HStatusBar::onActionStart(uchar action)
{
    const bool logged = PortHandler::isLoggedAction(action);
    const QString name = PortHandler::actionName(action);
    logCompleted(logged, tr("Запущена задача «%1»").arg(name));
    // QProgressBar replaces %p with the percentage, so at value 40 the text ends in "... 40%".
    showBusy(name + QStringLiteral("... %p%"));
    ++m_runningActions;
    if (PortHandler::isLockingAction(action))
        emit signalLockWindow(false);
}

void HStatusBar::onActionFinish(uchar action, uchar result)
{
    const bool logged = PortHandler::isLoggedAction(action);
    const QString name = PortHandler::actionName(action);
    // Only success and interruption take the logged flag along; every other result goes to the log
    // as an error, whatever the action.
    if (result == resultSuccess)
        logCompleted(logged, tr("Задача «%1» успешно завершена").arg(name));
    else if (result == resultInterrupted)
        logErrorOrInfo(logged, tr("Задача «%1» прервана!").arg(name));
    else
        logError(tr("Задача «%1» завершена с ошибкой!").arg(name));
    // A finish without its start would otherwise end the next action's display early.
    m_runningActions = qMax(0, m_runningActions - 1);
    resetWhenIdle();
    if (PortHandler::isLockingAction(action))
        emit signalLockWindow(true);
}

void HStatusBar::onTaskStart(uchar kind)
{
    static const char *const formats[] = {
        QT_TR_NOOP("Чтение параметров меню... %p%"),  QT_TR_NOOP("Чтение параметров... %p%"),
        QT_TR_NOOP("Чтение параметров для записи... %p%"), QT_TR_NOOP("Запись параметров... %p%"),
        QT_TR_NOOP("Запись всех параметров... %p%"),   QT_TR_NOOP("Обработка команды... %p%"),
    };
    // Kind is an index into the table: 3 shows the parameter writing text, while 6 or more keeps
    // the text already set.
    showBusy(kind < std::size(formats) ? tr(formats[kind]) : m_progress->format());
    ++m_runningTasks;
}

void HStatusBar::onTaskFinish(uchar, uchar)
{
    m_runningTasks = qMax(0, m_runningTasks - 1);
    resetWhenIdle();
}

void HStatusBar::resetWhenIdle()
{
    // With one action and one task running, the end of the action leaves 0 and 1, so the bar and
    // the stop button stay until the task ends too.
    if (m_runningActions > 0 || m_runningTasks > 0)
        return;
    m_progress->setValue(0);
    m_progress->setFormat(QString());
    m_progress->setEnabled(false);
    m_stopButton->hide();
}

void HStatusBar::onProgressChanged(int value)
{
    // Once the bar is idle it is disabled, and a late progress value is dropped instead of moving
    // it off 0.
    if (m_progress->isEnabled())
        m_progress->setValue(value);
}

void HStatusBar::onStopButtonPressed()
{
    // Only requests the interruption; the bar is reset by the finish slots when the work reports
    // its end.
    if (SystemHandler *system = SystemHandler::instance()) {
        if (system->modelPorts)
            system->modelPorts->interruptAll();
    }
}
