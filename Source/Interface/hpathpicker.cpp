/*
 * Keeps a typed or chosen path in step with a stored one. The button's dialog and finished typing
 * both end in accept, which checks the candidate against the mode, stores it, and only then emits
 * signalChanged. setPath goes round those checks and emits nothing, so a caller can load a stored
 * path without hearing its own change.
 */
#include "hpathpicker.h"

#include "hbutton.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>

HPathPicker::HPathPicker(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_button = new HButton(tr("Выбрать..."), this);
    m_button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &HPathPicker::onButtonPressed);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &HPathPicker::onEditingFinished);
}

void HPathPicker::setPath(const QString &path)
{
    m_path = path;
    m_lineEdit->setText(path);
}

void HPathPicker::selectAll()
{
    m_lineEdit->selectAll();
}

void HPathPicker::onButtonPressed()
{
    QString chosen;
    if (m_mode == 0)
        chosen = QFileDialog::getOpenFileName(nullptr, tr("Выбор файла..."), m_lineEdit->text(), m_filter,
                                              nullptr, QFileDialog::DontUseNativeDialog);
    else if (m_mode == 1)
        chosen = QFileDialog::getExistingDirectory(nullptr, tr("Выбор директории..."), m_lineEdit->text(),
                                                   QFileDialog::ShowDirsOnly);
    else
        return;
    accept(chosen);
}

void HPathPicker::onEditingFinished()
{
    // editingFinished also comes on focus loss without a change; the comparison keeps that from
    // reaching accept.
    if (m_lineEdit->text() != m_path)
        accept(m_lineEdit->text());
}

void HPathPicker::accept(const QString &candidate)
{
    // A cancelled dialog returns an empty string, so cancelling leaves the old path in place.
    if (candidate.isEmpty() || candidate == m_path)
        return;
    if (m_mode == 0 && !QFile::exists(candidate))
        return;
    if (m_mode == 1 && !QDir(candidate).exists())
        return;
    // Stored before the signal, so a listener that calls path() already reads the new value.
    m_path = candidate;
    m_lineEdit->setText(candidate);
    emit signalChanged();
}
