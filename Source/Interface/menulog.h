#pragma once

#include <QPointer>
#include <QWidget>

class HButton;
class HTableView;
class ModelLog;
class ModelLogFilterProxy;

// The event log window: the log table with a tool strip ("Подробно", save as, clear, close).
// Shown as a window of its own or docked beside or below the pages; deletes itself when closed.
class MenuLog : public QWidget
{
    Q_OBJECT

public:
    enum ButtonKey : uchar
    {
        keyClear = 0,
        keySaveAs = 1,
        keyClose = 2
    };

    explicit MenuLog(QWidget *parent = nullptr);
    ~MenuLog() override;

    // Before showing it as a separate window: the stored geometry, or centred over the main window.
    void placeWindow();
    // Asks for a file and writes the log into it.
    void saveAs();
    // Writes the log into the file and says in the log whether it worked.
    bool saveToFile(const QString &fileName);

    HTableView *table() const { return m_table; }
    HButton *detailButton() const { return m_detailButton; }

public slots:
    void onDataChanged();
    void onButtonPressed();
    void onInfoHideCheckChanged(bool state);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    HButton *addToolButton(uchar key, const QString &toolTip);
    void storeGeometry();

    HTableView *m_table = nullptr;
    QPointer<ModelLog> m_log;
    ModelLogFilterProxy *m_proxy = nullptr;
    HButton *m_clearButton = nullptr;
    HButton *m_saveAsButton = nullptr;
    HButton *m_closeButton = nullptr;
    HButton *m_detailButton = nullptr;
    QWidget *m_toolFrame = nullptr;
};
