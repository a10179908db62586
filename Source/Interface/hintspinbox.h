#pragma once

#include <QAbstractSpinBox>

class QIntValidator;

// Entry field of an integer in the program's number locale, kept within its limits.
class HIntSpinBox : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit HIntSpinBox(QWidget *parent = nullptr);

    int value() const { return m_value; }
    int bottom() const { return m_bottom; }
    int top() const { return m_top; }

    void setBottom(int bottom);
    void setTop(int top);
    void setRange(int bottom, int top);
    // Shows the entry as dots (passwords).
    void setMasked(bool on);

    // What was typed, when the limits changed it into the value; empty once the box shows its value.
    QString clampedEntry() const { return m_clampedEntry; }

    QString textFromValue(int value) const;

    bool event(QEvent *event) override;
    QSize minimumSizeHint() const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;

signals:
    void valueChanged(int value);

public slots:
    void setText(const QString &text);
    void setValue(int value);
    void onTextChanged(const QString &text);
    void onEditFinished();

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_value = 0;
    QString m_clampedEntry;
    int m_bottom = 0;
    int m_top = 0;
    QIntValidator *m_validator;
};
