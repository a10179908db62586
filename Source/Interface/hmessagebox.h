#pragma once

#include <QMessageBox>

// A message box titled with the program's name; text, icon and buttons are the caller's.
class HMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    explicit HMessageBox(QWidget *parent = nullptr);
};
