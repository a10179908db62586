#pragma once

#include "hparameter.h"

// A file or folder path.
class ParameterPath : public HParameter
{
public:
    ParameterPath(const QString *caption, quint16 access);

    // The whole path, or with showFullPath clear "..." and the part from the last "/" on.
    QString toString() const override;
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }

    QString value() const { return m_value; }
    void setValue(const QString &value) { m_value = value; }
    void commitValue() override { m_storedValue = m_value; }

    // The file dialog's filter.
    QString filter;
    // 1 shows the whole path; also the picker's mode (0 file, 1 folder).
    quint8 showFullPath = 1;
    // Second name of showFullPath used by the path picker.
    quint8 &mode = showFullPath;

private:
    QString m_value;
    QString m_storedValue;
};
