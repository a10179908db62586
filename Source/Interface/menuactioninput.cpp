/*
 * Builds and runs the dialog through which a device procedure shows parameters and gets the user's
 * answer. The constructor lays out the table, when the record has parameters, and a button row.
 * Edits and button presses are written into the shared record and closing marks it finished, while
 * presses are also sent on as a signal. In the other direction, the procedure's slots object can
 * ask for a refresh of the values or a rebuild of the rows. Device values are read under a guard
 * that closes once the procedure releases them.
 */
#include "menuactioninput.h"

#include "appmodelparameters.h"
#include "hbutton.h"
#include "hparameter.h"
#include "htableedititem.h"
#include "htableview.h"
#include "parameterrow.h"
#include "valueguard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

// The open serial is captured once here, so a later close request can be checked against the
// opening this window was made for.
MenuActionInput::MenuActionInput(const HartActionInputPtr &input, QWidget *parent)
    : QWidget(parent), m_record(input), m_serial(input->openSerial.load())
{
    setWindowTitle(m_record->title);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog);
    setMinimumSize(minimumWidth, minimumHeight);

    // Values of a device are reachable only while its procedure runs; the procedure's end closes
    // the gate from the port thread.
    if (m_record->valueMutex) {
        m_guard = std::make_shared<ValueGuard>(m_record->valueMutex);
        // The record's callback holds the guard weakly, so it does not keep the guard alive after
        // the window is gone; lock() then gives null and nothing happens.
        std::weak_ptr<ValueGuard> weak = m_guard;
        m_record->watchRelease([weak] {
            if (const std::shared_ptr<ValueGuard> guard = weak.lock())
                guard->close();
        });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    if (!m_record->parameters.isEmpty()) {
        m_model = new AppModelParameters(this);
        m_model->setValueGuard(m_guard);
        m_view = new HTableView(this);
        m_view->setupDefault();
        m_view->setModel(m_model);
        if (m_record->fitColumns)
            m_view->fitColumnsToContents();
        auto *delegate = new HTableEditItem(m_model);
        // What the user sets here the procedure forces; it is nobody's pending edit.
        delegate->userEdits = false;
        m_view->setItemDelegateForColumn(1, delegate);
        // The slots object is known only as a QObject, so these connections use text signatures
        // that Qt matches at run time. Renaming a signal or slot here still compiles but breaks
        // the link.
        if (QObject *actionSlots = m_record->findActionSlots()) {
            connect(actionSlots, SIGNAL(signalUpdateActionModel()), this, SLOT(onModelUpdateRequest()));
            connect(actionSlots, SIGNAL(signalUpdateModelParameters()), this,
                    SLOT(onModelUpdateParameters()));
            connect(this, SIGNAL(signalButtonPressed(uchar)), actionSlots,
                    SIGNAL(signalButtonPressed(uchar)));
        }
        connect(delegate, &HTableEditItem::signalChangePr, this, &MenuActionInput::onMarkParameterChange);
        onModelUpdateParameters();
        layout->addWidget(m_view);
    } else {
        layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    }

    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Maximum));
    for (const HartActionButton &b : qAsConst(m_record->buttons)) {
        auto *button = new HButton(b.text, b.key, this);
        button->updateMinimumSize(0);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
        if (b.continues)
            connect(button, &HButton::clicked, this, &MenuActionInput::onButtonContinuePressed);
        else
            connect(button, &HButton::clicked, this, &MenuActionInput::onButtonPressed);
        row->addWidget(button);
    }
    layout->addLayout(row);
}

MenuActionInput::~MenuActionInput() = default;

void MenuActionInput::showOver(QWidget *mainWindow)
{
    if (mainWindow) {
        adjustSize();
        const QRect area = mainWindow->geometry();
        // Half the size difference is added to the main window's corner: at x 100 and width 1000,
        // a 600 wide dialog goes to 100 + 400 / 2 = 300.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    raise();
    activateWindow();
}

void MenuActionInput::onCloseRequest()
{
    if (m_record->isClosedFor(m_serial))
        close();
}

void MenuActionInput::onModelUpdateParameters()
{
    if (!m_model)
        return;
    m_model->clear();
    const QList<HParameter *> &parameters = m_record->parameters;
    for (int i = 0; i < parameters.size(); ++i) {
        // Captions come before the hidden check, so a group's caption appears even when the
        // parameter at its position is hidden.
        for (const HartActionGroup &group : qAsConst(m_record->groups)) {
            if (group.position == i)
                m_model->addCaption(group.text);
        }
        HParameter *p = parameters[i];
        bool hidden;
        {
            // With the gate closed the parameter is not touched and counts as hidden. The braces
            // end the lock before the model is changed.
            ValueGuard::Lock values(m_guard);
            hidden = !values || p->isHidden();
        }
        if (hidden)
            continue;
        const HartActionConnection *binding = nullptr;
        for (const HartActionConnection &connection : qAsConst(m_record->connections)) {
            if (connection.parameter == p) {
                binding = &connection;
                break;
            }
        }
        // A binding with a receiver takes precedence over the reported list; without one, the
        // parameter falls back to a reported or plain row.
        if (binding && binding->receiver)
            m_model->addRow(p, ParameterRow::KindParameter, binding->receiver, binding->member);
        else
            m_model->addParameter(p, m_record->reportedParameters.contains(p) ? ParameterRow::KindReported
                                                                              : ParameterRow::KindParameter);
    }
}

void MenuActionInput::onModelUpdateRequest()
{
    if (!m_model || !m_view)
        return;
    // The scroll position is put back after the update, so a refresh does not move the table under
    // the user.
    const int position = m_view->verticalScrollBar()->value();
    m_model->updateAll();
    m_view->verticalScrollBar()->setValue(position);
}

void MenuActionInput::onMarkParameterChange(HParameter *parameter)
{
    m_record->changedParameter = parameter;
    // Set after the parameter it refers to. There is one slot, so a further edit replaces the
    // previous one.
    m_record->parameterChanged = true;
}

void MenuActionInput::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    const uchar key = button->key();
    // The key must be stored before close(), because closing sets the finished mark.
    m_record->resultKey = key;
    emit signalButtonPressed(key);
    close();
}

void MenuActionInput::onButtonContinuePressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    const uchar key = button->key();
    m_record->continueKey = key;
    m_record->continueRequested = true;
    emit signalButtonPressed(key);
}

void MenuActionInput::closeEvent(QCloseEvent *event)
{
    m_record->finished = true;
    QWidget::closeEvent(event);
}
