#pragma once

#include "tab.h"

class HButton;
class HTableView;
class ModelPortsItemDelegate;
class PrField;

// The device search page: the port list with its check boxes and "Параметры" buttons, the search
// button (a stop button while a search runs), the search mode and address range, and the button
// that replaces the port list by the serial ports present now. The search state lives in the port
// model; a visible page is replaced by a fresh one when a search ends.
class TabSettings : public Tab
{
    Q_OBJECT

public:
    enum ButtonKey : uchar
    {
        keyRefresh = 0,
        keySearch = 1,
        keyStop = 2
    };

    explicit TabSettings(QWidget *parent);

    void setSearchState(bool searching);
    void updateLayout() override;

    HTableView *portList() const { return m_portList; }
    HButton *searchButton() const { return m_searchButton; }
    HButton *refreshButton() const { return m_refreshButton; }
    PrField *searchModeField() const { return m_searchMode; }
    PrField *addressRangeField() const { return m_addressRange; }
    ModelPortsItemDelegate *delegate() const { return m_delegate; }

public slots:
    void onButtonPressed();
    void onActionFinish(uchar action, uchar result);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HTableView *m_portList = nullptr;
    ModelPortsItemDelegate *m_delegate = nullptr;
    HButton *m_searchButton = nullptr;
    HButton *m_refreshButton = nullptr;
    PrField *m_searchMode = nullptr;
    PrField *m_addressRange = nullptr;
};
