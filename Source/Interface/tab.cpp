/*
 * Builds the frame shared by the pages: an outer grid holding one content widget, which has a grid
 * of its own. While a page is being built, a temporary filler remembers which widget's layout
 * receives new rows; it starts at the content widget, and beginGrid aims it elsewhere. finishBuild
 * destroys the filler, so the filling calls must come before it. Tables and panels are created
 * without the filler, and the caller places them.
 */
#include "tab.h"

#include "appmodelparameters.h"
#include "appstyle.h"
#include "htableview.h"
#include "prfield.h"
#include "tabgridfiller.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QSpacerItem>

Tab::Tab(const QString &title, int kind, QWidget *parent)
    : QWidget(parent), m_title(title), m_kind(kind), m_filler(std::make_unique<TabGridFiller>())
{
    if (parent)
        resize(parent->width(), parent->height());
    setAutoFillBackground(true);

    auto *outer = new QGridLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    m_content = new QWidget(this);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_contentGrid = new QGridLayout(m_content);
    m_contentGrid->setContentsMargins(3, 3, 3, 3);
    m_contentGrid->setSpacing(3);

    beginGrid(m_content);
    outer->addWidget(m_content, 0, 0);
}

// Defined here, where TabGridFiller is a complete type, as the unique_ptr needs to delete it.
Tab::~Tab() = default;

void Tab::onDiactivate()
{
    // The delete waits for the event loop, so the code that emitted the signal can still finish
    // with the page.
    deleteLater();
}

void Tab::updateLayout() {}

void Tab::finishBuild()
{
    m_filler.reset();
    // Runs inside the page's constructor, so the override reached is that of the class under
    // construction; whatever it uses must exist by now.
    updateLayout();
}

void Tab::beginGrid(QWidget *widget)
{
    Q_ASSERT(m_filler);
    TabGridFiller &f = *m_filler;
    f.target = widget;
    f.layout = widget ? widget->layout() : nullptr;
    f.grid = qobject_cast<QGridLayout *>(f.layout);
    f.row = 0;
    f.column = 0;
    // No width limit. Limit, receiver and slot are all reset, so they have to be set again after
    // each beginGrid.
    f.rowWidthLimit = -1;
    f.receiver = nullptr;
    f.slot.clear();
}

int Tab::setLabelWidthChars(int n)
{
    Q_ASSERT(m_filler);
    // The width of n '#' characters in the page's font: 20 characters of 9 pixels each give 180.
    m_filler->rowWidthLimit = QFontMetrics(font()).horizontalAdvance(QString(n, QLatin1Char('#')));
    return m_filler->rowWidthLimit;
}

void Tab::addRowWidget(QWidget *widget)
{
    Q_ASSERT(m_filler);
    // A new QGridLayout already reports one row, so the first widget lands in row 1 and the next
    // in row 2.
    if (m_filler->grid)
        m_filler->grid->addWidget(widget, m_filler->grid->rowCount(), 0);
    else if (m_filler->layout)
        m_filler->layout->addWidget(widget);
}

void Tab::addGridWidget(QWidget *widget, int row, int column, int rowSpan, int columnSpan)
{
    Q_ASSERT(m_filler);
    if (m_filler->grid)
        m_filler->grid->addWidget(widget, row, column, rowSpan, columnSpan);
}

// Takes over the item: the layout owns it, or it is deleted when the target has no layout.
void Tab::addRowItem(QLayoutItem *item)
{
    Q_ASSERT(m_filler);
    if (m_filler->grid)
        m_filler->grid->addItem(item, m_filler->grid->rowCount(), 0, 1, 1);
    else if (m_filler->layout)
        m_filler->layout->addItem(item);
    else
        delete item;
}

void Tab::addGridItem(QLayoutItem *item, int row, int column, int rowSpan, int columnSpan)
{
    Q_ASSERT(m_filler);
    // A cell position needs a grid, so with any other layout the item is deleted, not appended.
    if (m_filler->grid)
        m_filler->grid->addItem(item, row, column, rowSpan, columnSpan);
    else
        delete item;
}

void Tab::addRowSpacer(int policy)
{
    const auto p = QSizePolicy::Policy(policy);
    addRowItem(new QSpacerItem(0, 0, p, p));
}

void Tab::addGridSpacer(int policy, int row, int column, int rowSpan, int columnSpan)
{
    const auto p = QSizePolicy::Policy(policy);
    addGridItem(new QSpacerItem(0, 0, p, p), row, column, rowSpan, columnSpan);
}

PrField *Tab::addParameterRow(HParameter *parameter)
{
    Q_ASSERT(m_filler);
    TabGridFiller &f = *m_filler;
    // Mode 1: the caption left of the editor.
    auto *field = new PrField(parameter, f.target, 1);
    field->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The limit covers the whole field, caption and editor together.
    if (f.rowWidthLimit > 0)
        field->setMaximumWidth(f.rowWidthLimit);
    addRowWidget(field);
    // String-based connect: the stored slot must carry the prefix that SLOT() adds, and takes no
    // arguments because changed() has none.
    if (f.receiver && !f.slot.isEmpty())
        connect(field, SIGNAL(changed()), f.receiver, f.slot.constData());
    return field;
}

HTableView *Tab::createTable(AppModelParameters *model)
{
    auto *table = new HTableView(m_content);
    table->setupDefault();
    table->setModel(model);
    return table;
}

QFrame *Tab::createPanel()
{
    auto *panel = new QFrame(m_content);
    panel->setLineWidth(1);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    QPalette palette = panel->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(AppStyle::instance()->color(3)));
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    // Gives the panel a grid that beginGrid(panel) will find.
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(5, 2, 2, 2);
    grid->setSpacing(1);
    return panel;
}
