/*
 * Shows the event log in a table and lets the user filter, save or clear it. The constructor
 * builds the tool strip, tells the log model that a view is open, then creates the table and binds
 * it either to the log itself or to a filter proxy over it. The tool buttons share one slot that
 * acts on the sender's key. Log changes scroll the table to its end, and moves and resizes go
 * straight into the settings.
 */
#include "menulog.h"

#include "appicons.h"
#include "appstyle.h"
#include "configurator.h"
#include "hbutton.h"
#include "htableview.h"
#include "modellog.h"
#include "modellogfilterproxy.h"
#include "settings.h"
#include "titlestrip.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

MenuLog::MenuLog(QWidget *parent) : QWidget(parent), m_log(ModelLog::instance())
{
    setWindowTitle(tr("Журнал"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);

    auto *frame = new TitleStrip(AppIcons::iconLog, tr("Журнал событий"), this);
    m_toolFrame = frame;
    QHBoxLayout *strip = frame->strip();
    const AppIcons *icons = AppIcons::instance();

    // The stored flag means "hide" and the button means "show", so the value is inverted here and
    // again in onInfoHideCheckChanged.
    const bool showDetails = !Settings::instance()->value(idLogHideInfo).toBool();
    m_detailButton = new HButton(QStringLiteral(" ") + tr("Подробно"), frame);
    m_detailButton->setCheckable(true);
    m_detailButton->updateMinimumSize(2);
    // Set before toggled is connected: the slot uses m_table, which does not exist yet.
    m_detailButton->setChecked(showDetails);
    strip->addWidget(m_detailButton);

    // addToolButton takes m_toolFrame as parent and uses its layout, so the frame must be assigned
    // by now.
    m_saveAsButton = addToolButton(keySaveAs, tr("Сохранить как..."));
    m_clearButton = addToolButton(keyClear, tr("Очистить"));
    m_closeButton = addToolButton(keyClose, tr("Закрыть"));
    m_saveAsButton->setIcon(icons->icon(AppIcons::iconSave));
    m_clearButton->setIcon(icons->icon(AppIcons::iconClear));
    m_closeButton->setIcon(icons->icon(AppIcons::iconClose));

    if (m_log) {
        m_log->setMenuOpenState(true);
        m_log->updateColumnWidths();
    }

    m_table = new HTableView(this);
    m_table->setupDragList();
    // Called directly to give the new table its model and the button its icon; it writes back the
    // setting just read.
    onInfoHideCheckChanged(showDetails);

    grid->addWidget(m_toolFrame, 0, 0);
    grid->addWidget(m_table, 1, 0);

    if (m_log) {
        connect(m_log, &ModelLog::signalDataChanged, this, &MenuLog::onDataChanged);
        connect(m_log, &ModelLog::signalCloseLogMenuRquest, this, &QWidget::close);
    }
    connect(m_detailButton, &HButton::toggled, this, &MenuLog::onInfoHideCheckChanged);
}

MenuLog::~MenuLog()
{
    // m_log is a QPointer, so it reads as null if the log model was destroyed before this window.
    if (m_log)
        m_log->setMenuOpenState(false);
}

HButton *MenuLog::addToolButton(uchar key, const QString &toolTip)
{
    auto *button = new HButton(QString(), key, m_toolFrame);
    button->setToolTip(toolTip);
    button->updateMinimumSize(0);
    m_toolFrame->layout()->addWidget(button);
    connect(button, &HButton::clicked, this, &MenuLog::onButtonPressed);
    return button;
}

void MenuLog::onInfoHideCheckChanged(bool state)
{
    m_detailButton->setIcon(AppIcons::instance()->checkIcon(state));
    Settings::instance()->setValue(idLogHideInfo, !state);
    if (state) {
        m_table->setModel(m_log);
    } else {
        // The proxy is created the first time details are hidden and reused after that; this
        // window owns it.
        if (!m_proxy) {
            m_proxy = new ModelLogFilterProxy(this);
            m_proxy->setSourceModel(m_log);
        }
        m_table->setModel(m_proxy);
    }
    m_table->scrollToBottom();
}

void MenuLog::onButtonPressed()
{
    // The slot depends on sender(), so a direct call finds no button and does nothing.
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    switch (button->key()) {
    case keyClear:
        if (m_log)
            m_log->clear();
        break;
    case keySaveAs:
        saveAs();
        break;
    case keyClose:
        close();
        break;
    default:
        break;
    }
}

void MenuLog::onDataChanged()
{
    m_table->scrollToBottom();
    raise();
}

void MenuLog::saveAs()
{
    const Configurator *configurator = Configurator::instance();
    QFileDialog dialog(this, tr("Сохранение файла..."),
                       configurator ? configurator->userDataPath() : QString(), tr("Текстовый файл (*.txt)"));
    // Added when the user types a name without a suffix; QFileDialog drops the leading dot.
    dialog.setDefaultSuffix(QStringLiteral(".txt"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty())
        saveToFile(files.first());
}

bool MenuLog::saveToFile(const QString &fileName)
{
    // A log model that is gone counts as a failed save. The success line is logged after the
    // write.
    if (m_log && m_log->saveToFile(fileName)) {
        logDetail(tr("Журнал сохранён в файл %1").arg(fileName));
        return true;
    }
    logError(tr("Ошибка сохранения журнала в файл %1").arg(fileName));
    return false;
}

void MenuLog::placeWindow()
{
    const QByteArray geometry = Settings::instance()->value(idGeometryLog).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
        return;
    }
    const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!main)
        return;
    // For a main window of 1000 x 800 at (100, 80) the size is 700 x 400 and the position (100 +
    // 150, 80 + 200) = (250, 280).
    const QSize size(int(0.7 * main->width()), int(0.5 * main->height()));
    resize(size);
    move(main->x() + (main->width() - size.width()) / 2, main->y() + (main->height() - size.height()) / 2);
}

void MenuLog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    storeGeometry();
}

void MenuLog::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    storeGeometry();
}

void MenuLog::storeGeometry()
{
    // A docked window's geometry is a place inside the main window; kept, it would put the next
    // separate window there.
    if (isWindow())
        Settings::instance()->setValue(idGeometryLog, saveGeometry());
}
