#pragma once

#include <QTableView>

// The program's table view with the set-ups of its parameter tables and lists.
class HTableView : public QTableView
{
    Q_OBJECT

public:
    explicit HTableView(QWidget *parent = nullptr);

    void setupDefault();
    void setupList();
    void setupDragList();
    void enableDragDrop();
    void setDragDropEnabled(bool on);
    void fitColumnsToContents();
    void fitHeightToRows();
    void resetSelection();
    // Closes the open cell editor as Escape does: what was half-typed is dropped, nothing taken.
    void cancelEditing();

    // A parameter table moves to a row only where the user puts it: typed keys search no row
    // out, since the row they land on opens its editor and takes the rest of the keys.
    void keyboardSearch(const QString &search) override;

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool m_keyboardSearch = true;
};
