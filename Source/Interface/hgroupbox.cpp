#include "hgroupbox.h"

#include <QVBoxLayout>

HGroupBox::HGroupBox(QWidget *parent) : QGroupBox(parent) {}

HGroupBox::HGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

void HGroupBox::setupLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(3);
}
