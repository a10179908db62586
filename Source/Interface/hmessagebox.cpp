/*
 * Sets the common program title on a message box at construction.
 */
#include "hmessagebox.h"

#include "commontexts.h"

HMessageBox::HMessageBox(QWidget *parent) : QMessageBox(parent)
{
    setWindowTitle(CommonTexts::programTitle());
}
