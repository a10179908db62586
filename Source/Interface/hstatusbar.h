#pragma once

#include <QStatusBar>

class HButton;
class QProgressBar;

// The main window's status bar: the progress of the running port actions and device tasks, the
// stop button while something runs, and the start and end lines of port actions in the log.
class HStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit HStatusBar(QWidget *parent = nullptr);

    void updateHeight();
    void updateStopIcon();
    // Back to idle once no action and no task runs.
    void resetWhenIdle();

    QProgressBar *progressBar() const { return m_progress; }
    HButton *stopButton() const { return m_stopButton; }

signals:
    // false: the main window disables its menu bar, pages and device tree; true enables them.
    void signalLockWindow(bool state);

public slots:
    void onActionStart(uchar action);
    void onActionFinish(uchar action, uchar result);
    void onTaskStart(uchar kind);
    void onTaskFinish(uchar kind, uchar result);
    void onProgressChanged(int value);
    void onStopButtonPressed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showBusy(const QString &format);

    QProgressBar *m_progress = nullptr;
    HButton *m_stopButton = nullptr;
    int m_runningActions = 0;
    int m_runningTasks = 0;
};
