#include "hintspinbox.h"

#include "commontexts.h"
#include "numberinput.h"

#include <QEvent>
#include <QIntValidator>
#include <QLineEdit>

HIntSpinBox::HIntSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_validator = new QIntValidator(0, 0, this);
    // Listeners of editingFinished run before the text is rewritten to the stored value.
    connect(lineEdit(), &QLineEdit::editingFinished, this, &QAbstractSpinBox::editingFinished);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &HIntSpinBox::onEditFinished);
    connect(lineEdit(), &QLineEdit::textChanged, this, &HIntSpinBox::onTextChanged);
}

void HIntSpinBox::setBottom(int bottom)
{
    m_bottom = bottom;
    m_validator->setBottom(bottom);
}

void HIntSpinBox::setTop(int top)
{
    m_top = top;
    m_validator->setTop(top);
}

void HIntSpinBox::setRange(int bottom, int top)
{
    m_bottom = bottom;
    m_top = top;
    m_validator->setRange(bottom, top);
}

QString HIntSpinBox::textFromValue(int value) const
{
    return numberLocale()->toString(qlonglong(value));
}

bool HIntSpinBox::event(QEvent *event)
{
    // The wheel must neither change the value nor scroll the page behind the box.
    if (event->type() == QEvent::Wheel) {
        event->accept();
        return true;
    }
    const bool ends = NumberInput::endsEditing(event);
    const bool handled = QAbstractSpinBox::event(event);
    // The line edit reports no end of editing for an out-of-range text, yet the box must then
    // show the value it keeps.
    if (ends)
        onEditFinished();
    return handled;
}

QSize HIntSpinBox::minimumSizeHint() const
{
    return QSize(80, 0);
}

QValidator::State HIntSpinBox::validate(QString &input, int &pos) const
{
    // The number locale may have changed since the last call.
    m_validator->setLocale(*numberLocale());
    const QValidator::State state = m_validator->validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    QString repaired = input;
    fixup(repaired);
    int repairedPos = pos;
    if (m_validator->validate(repaired, repairedPos) != QValidator::Acceptable)
        return QValidator::Invalid;
    input = repaired;
    pos = qMin(pos, input.size());
    return QValidator::Intermediate;
}

void HIntSpinBox::fixup(QString &input) const
{
    NumberInput::repair(input, *numberLocale(), false);
}

void HIntSpinBox::stepBy(int) {}

QAbstractSpinBox::StepEnabled HIntSpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (m_value < m_top)
        enabled |= StepUpEnabled;
    if (m_value > m_bottom)
        enabled |= StepDownEnabled;
    return enabled;
}

void HIntSpinBox::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void HIntSpinBox::setValue(int value)
{
    m_value = value;
    m_clampedEntry.clear();
    lineEdit()->setText(textFromValue(value));
}

void HIntSpinBox::onTextChanged(const QString &text)
{
    // A text that holds no number yet changes nothing: the box keeps its value.
    int value = 0;
    if (!NumberInput::readInt(text, *numberLocale(), value))
        return;
    const int typed = value;
    if (value < m_bottom)
        value = m_bottom;
    if (value > m_top)
        value = m_top;
    m_clampedEntry = value == typed ? QString() : text.trimmed();
    m_value = value;
    emit valueChanged(value);
}

void HIntSpinBox::onEditFinished()
{
    lineEdit()->setText(textFromValue(m_value));
    m_clampedEntry.clear();
}

void HIntSpinBox::setMasked(bool on)
{
    lineEdit()->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}
