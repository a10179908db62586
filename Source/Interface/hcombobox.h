#pragma once

#include <QComboBox>

// An editable combo box whose drop-down list lets the user delete an entry with the Delete key.
class HComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit HComboBox(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalRemoveItem(QString txtData);
};
