#pragma once

#include <QWidget>

class HartDevice;
class QGridLayout;

// The page host: shows the page of the tree item the main window hands it, one page at a time,
// and retires the previous page whenever a new one opens.
class Screen : public QWidget
{
    Q_OBJECT

public:
    explicit Screen(QWidget *parent = nullptr);

    // The device of the open device page, null for any other page. Only a name for the port
    // operations, which look it up in their ports' device lists: after a new search it may name
    // a device that no longer exists.
    HartDevice *currentDevice() const { return m_currentDevice; }

    // 0 settings, 1 port, 2 device, 3 monitor; any other kind keeps the open page.
    void openItem(int kind, int portIndex, int devicePos);
    void closeAllPages();
    void addPage(QWidget *page);

signals:
    void signalDiactivateAllTabs();
    void signalClearDeivceSelection();

public slots:
    void onOpenSettings();
    void onOpenPort(int portIndex);
    void onOpenPortButton(int portIndex);
    void onOpenDevice(int portIndex, int deivcePos);
    void onOpenMonitor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QGridLayout *m_grid = nullptr;
    HartDevice *m_currentDevice = nullptr;
};
