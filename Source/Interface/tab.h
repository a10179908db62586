#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class AppModelParameters;
class HParameter;
class HTableView;
class PrField;
class QFrame;
class QGridLayout;
class QLayoutItem;
struct TabGridFiller;

// The base of every page of the page host: a title, a kind number, a content area with a grid, and
// a small toolkit for filling grids while the page is being built. The host retires a page by
// signal; the page then deletes itself later.
class Tab : public QWidget
{
    Q_OBJECT

public:
    enum Kind
    {
        kindSettings = 0,
        kindPort = 1,
        kindDevice = 2
    };

    Tab(const QString &title, int kind, QWidget *parent);
    ~Tab() override;

    const QString &title() const { return m_title; }
    int kind() const { return m_kind; }
    QWidget *contentWidget() const { return m_content; }
    QGridLayout *contentGrid() const { return m_contentGrid; }

    // Grid filling, only before finishBuild.
    void beginGrid(QWidget *widget);
    int setLabelWidthChars(int n);
    void addRowWidget(QWidget *widget);
    void addGridWidget(QWidget *widget, int row, int column, int rowSpan = 1, int columnSpan = 1);
    void addRowItem(QLayoutItem *item);
    void addGridItem(QLayoutItem *item, int row, int column, int rowSpan = 1, int columnSpan = 1);
    void addRowSpacer(int policy);
    void addGridSpacer(int policy, int row, int column, int rowSpan = 1, int columnSpan = 1);
    // A captioned editor row, caption at the left.
    PrField *addParameterRow(HParameter *parameter);
    HTableView *createTable(AppModelParameters *model);
    QFrame *createPanel();

    // Every page calls it at the end of its constructor.
    void finishBuild();

    // Pages re-apply their stored sizes here.
    virtual void updateLayout();

public slots:
    void onDiactivate();

protected:
    TabGridFiller *filler() const { return m_filler.get(); }

private:
    QString m_title;
    QWidget *m_content = nullptr;
    QGridLayout *m_contentGrid = nullptr;
    int m_kind = 0;
    std::unique_ptr<TabGridFiller> m_filler;
};
