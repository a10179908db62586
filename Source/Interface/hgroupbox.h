#pragma once

#include <QGroupBox>

// The program's group box; pages give it a vertical layout of their parameter rows.
class HGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit HGroupBox(QWidget *parent = nullptr);
    HGroupBox(const QString &title, QWidget *parent = nullptr);

    void setupLayout();
};
