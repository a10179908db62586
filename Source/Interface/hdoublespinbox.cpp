#include "hdoublespinbox.h"

#include "commontexts.h"
#include "numberinput.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QLineEdit>
#include <QtMath>

HDoubleSpinBox::HDoubleSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_validator = new QDoubleValidator(0, 0, 9, this);
    // Listeners of editingFinished run before the text is rewritten to the stored value.
    connect(lineEdit(), &QLineEdit::editingFinished, this, &QAbstractSpinBox::editingFinished);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &HDoubleSpinBox::onEditFinished);
    connect(lineEdit(), &QLineEdit::textChanged, this, &HDoubleSpinBox::onTextChanged);
}

void HDoubleSpinBox::setDecimals(int decimals)
{
    m_decimals = decimals;
    m_validator->setDecimals(decimals);
}

void HDoubleSpinBox::setBottom(double bottom)
{
    m_bottom = bottom;
    m_validator->setBottom(bottom);
}

void HDoubleSpinBox::setTop(double top)
{
    m_top = top;
    m_validator->setTop(top);
}

void HDoubleSpinBox::setRange(double bottom, double top)
{
    m_bottom = bottom;
    m_top = top;
    m_validator->setRange(bottom, top, m_decimals);
}

QString HDoubleSpinBox::textFromValue(double value) const
{
    if (qIsNaN(value))
        return QStringLiteral("NAN");
    switch (m_format) {
    case 1:
        return numberLocale()->toString(value, 'E', m_decimals);
    case 2:
        return formatFixed(value, m_decimals);
    case 3:
        return formatFixedTrimmed(value, m_decimals);
    case 4:
        return formatNumber(value, m_decimals);
    default: {
        // A real value always shows as one, 12 as "12.0".
        const auto locale = numberLocale();
        QString text = formatFixedTrimmed(value, m_decimals);
        if (text.isEmpty() || !text.contains(locale->decimalPoint()))
            text += locale->decimalPoint() + QLatin1Char('0');
        return text;
    }
    }
}

bool HDoubleSpinBox::event(QEvent *event)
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

QValidator::State HDoubleSpinBox::validate(QString &input, int &pos) const
{
    // The number locale may have changed since the last call.
    m_validator->setLocale(*numberLocale());
    NumberInput::unifyDecimalMark(input, *numberLocale());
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

void HDoubleSpinBox::fixup(QString &input) const
{
    NumberInput::repair(input, *numberLocale(), true);
}

void HDoubleSpinBox::stepBy(int) {}

QAbstractSpinBox::StepEnabled HDoubleSpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (m_value < m_top)
        enabled |= StepUpEnabled;
    if (m_value > m_bottom)
        enabled |= StepDownEnabled;
    return enabled;
}

void HDoubleSpinBox::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void HDoubleSpinBox::setValue(double value)
{
    m_value = value;
    m_clampedEntry.clear();
    lineEdit()->setText(textFromValue(value));
}

void HDoubleSpinBox::onTextChanged(const QString &text)
{
    // A text that holds no number yet ("", "-", "1e") changes nothing: the box keeps its value
    // and shows it again when the editing ends.
    double value = 0;
    if (!NumberInput::readReal(text, *numberLocale(), value))
        return;
    const double typed = value;
    if (value < m_bottom)
        value = m_bottom;
    if (value > m_top)
        value = m_top;
    m_clampedEntry = value == typed ? QString() : text.trimmed();
    m_value = value;
    emit valueChanged(value);
}

void HDoubleSpinBox::onEditFinished()
{
    lineEdit()->setText(textFromValue(m_value));
    m_clampedEntry.clear();
}
