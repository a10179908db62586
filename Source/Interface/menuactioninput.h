#pragma once

#include "hartactioninput.h"

#include <QWidget>
#include <memory>

class AppModelParameters;
class HParameter;
class HTableView;
class ValueGuard;

// The window of a device procedure's input record: its title, a table of the record's parameters
// under their group captions, and its buttons. The answer goes into the record, which the waiting
// procedure reads from its port thread: a closing button sets the result key and closes, a continue
// button reports its key and leaves the window open, an edited reported parameter is named, and
// however the window closes the record is marked finished (still "Отмена" unless a button said
// otherwise). Non-modal, deleted when closed.
//
// The window shares the record with the procedure. The device values it shows are read and edited
// under the device's value lock, and only until the procedure has ended: after that the port may
// delete the device.
class MenuActionInput : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumWidth = 600;
    static constexpr int minimumHeight = 300;

    MenuActionInput(const HartActionInputPtr &input, QWidget *parent = nullptr);
    ~MenuActionInput() override;

    const HartActionInputPtr &record() const { return m_record; }
    AppModelParameters *tableModel() const { return m_model; }
    HTableView *tableView() const { return m_view; }

    // Centres the window over the main window, shows and raises it.
    void showOver(QWidget *mainWindow);

public slots:
    // The port's close request, shared by every window of the program: only the window of the
    // record whose procedure asked for it closes.
    void onCloseRequest();

signals:
    void signalButtonPressed(uchar key);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onButtonPressed();
    void onButtonContinuePressed();
    void onModelUpdateRequest();
    void onModelUpdateParameters();
    void onMarkParameterChange(HParameter *parameter);

private:
    HartActionInputPtr m_record;
    AppModelParameters *m_model = nullptr;
    HTableView *m_view = nullptr;
    std::shared_ptr<ValueGuard> m_guard;
    quint32 m_serial = 0;
};
