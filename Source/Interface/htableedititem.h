#pragma once

#include "hparameter.h"

#include <QStyledItemDelegate>

class ParameterStyle;

// The delegate of every parameter table: opens an editor over a writable value, connects it to
// whoever must hear of the change, draws action rows as push buttons that behave like buttons,
// and draws samples of line styles. It reads everything from the model's roles and never writes
// into the model: the editor changes the value itself.
class HTableEditItem : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HTableEditItem(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Escape drops what the editor holds typed before the editor closes.
    bool eventFilter(QObject *object, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    static void paintStyleSample(const ParameterStyle &style, QPainter *painter,
                                 const QStyleOptionViewItem &option);

    int pressedRow() const { return m_pressedRow; }

    // When set, every cell of a read table gets a left and a bottom line.
    bool cellBorders = false;
    // A value its editor takes is the user's edit; cleared by a procedure's window, whose values
    // the procedure forces.
    bool userEdits = true;

signals:
    void signalChange();
    void signalRebuild();
    void signalChangePr(HParameter *parameter);
    void signalChangePrDirect(HParameter *parameter);
    void signalSelectField();
    void signalButtonPressed(int buttonKey);
    void signalButtonPressedSpec(int buttonKey);

private slots:
    void onChangePrSend();

private:
    // Column 0 of a row whose name cell works as a button.
    static bool isNameButton(const QModelIndex &index);
    // Where the cell shows a push button; a null rectangle when it shows none.
    QRect buttonRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    int m_pressedRow = -1;
};

// signalChangePr is delivered queued.
Q_DECLARE_METATYPE(HParameter *)
