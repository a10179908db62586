#include "htableview.h"

#include "appstyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

HTableView::HTableView(QWidget *parent) : QTableView(parent)
{
    const AppStyle *style = AppStyle::instance();
    if (style->boldHeaders()) {
        horizontalHeader()->setStyleSheet(style->headerStyleSheet());
        verticalHeader()->setStyleSheet(style->headerStyleSheet());
    }
}

void HTableView::setupDefault()
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(AppStyle::instance()->itemHeight());
    verticalHeader()->hide();
    viewport()->setAttribute(Qt::WA_Hover);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    m_keyboardSearch = false;
}

void HTableView::keyboardSearch(const QString &search)
{
    if (m_keyboardSearch)
        QTableView::keyboardSearch(search);
}

void HTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A cell editor keeps its focus in a child, which the base class does not see: the table
    // takes the keys back, or the closed editor goes on taking them and writes them when it
    // loses the focus later. Again after the base class: the editor's queued events, delivered
    // there, may have put the focus back into it.
    const QPointer<QWidget> closed = editor;
    const auto takeFocus = [this, &closed] {
        const QWidget *focus = QApplication::focusWidget();
        if (closed && focus && closed->isAncestorOf(focus) && focusPolicy() != Qt::NoFocus)
            setFocus();
    };
    takeFocus();
    QTableView::closeEditor(editor, hint);
    takeFocus();
}

void HTableView::cancelEditing()
{
    QWidget *editor = state() == EditingState ? indexWidget(currentIndex()) : nullptr;
    if (!editor)
        return;
    // The delegate's own way out of an editor, which also drops what the editor holds typed.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &escape);
    if (state() == EditingState && indexWidget(currentIndex()) == editor)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void HTableView::setupList()
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(AppStyle::instance()->itemHeight());
}

void HTableView::setupDragList()
{
    setupList();
    setSelectionMode(QAbstractItemView::SingleSelection);
    enableDragDrop();
}

void HTableView::enableDragDrop()
{
    setDragDropEnabled(true);
}

void HTableView::setDragDropEnabled(bool on)
{
    setDragEnabled(on);
    setAcceptDrops(on);
    setDropIndicatorShown(on);
}

void HTableView::fitColumnsToContents()
{
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
}

void HTableView::fitHeightToRows()
{
    const QHeaderView *rows = verticalHeader();
    int height = 0;
    for (int i = 0; i < rows->count(); ++i) {
        if (!rows->isSectionHidden(i))
            height += rows->sectionSize(i);
    }
    // The scroll area hides the bar's container, not the bar, when the bar is off.
    if (horizontalScrollBar()->isVisibleTo(this))
        height += horizontalScrollBar()->height();
    if (horizontalHeader()->isVisibleTo(this))
        height += horizontalHeader()->height();
    setFixedHeight(height);
}

void HTableView::resetSelection()
{
    if (QItemSelectionModel *selection = selectionModel()) {
        selection->reset();
        selection->clear();
        selection->clearSelection();
        selection->clearCurrentIndex();
    }
}
