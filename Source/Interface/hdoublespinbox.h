#pragma once

#include <QAbstractSpinBox>

class QDoubleValidator;

// Entry field of a real number in the program's number locale, kept within its limits.
// Text formats: 1 exponent, 2 fixed, 3 fixed without trailing zeros, 4 the number-format
// setting, 0 and others fixed without trailing zeros but with at least one decimal.
class HDoubleSpinBox : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit HDoubleSpinBox(QWidget *parent = nullptr);

    double value() const { return m_value; }
    double bottom() const { return m_bottom; }
    double top() const { return m_top; }
    int decimals() const { return m_decimals; }
    uchar format() const { return m_format; }

    void setDecimals(int decimals);
    void setBottom(double bottom);
    void setTop(double top);
    void setRange(double bottom, double top);
    void setFormat(uchar format) { m_format = format; }

    // What was typed, when the limits changed it into the value; empty once the box shows its value.
    QString clampedEntry() const { return m_clampedEntry; }

    QString textFromValue(double value) const;

    bool event(QEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;

signals:
    void valueChanged(double value);

public slots:
    void setText(const QString &text);
    void setValue(double value);
    void onTextChanged(const QString &text);
    void onEditFinished();

protected:
    StepEnabled stepEnabled() const override;

private:
    double m_value = 0;
    QString m_clampedEntry;
    double m_bottom = 0;
    double m_top = 0;
    int m_decimals = 9;
    uchar m_format = 0;
    QDoubleValidator *m_validator;
};
