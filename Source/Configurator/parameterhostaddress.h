/*
 * Keeps a present network address beside a committed one; commitValue and revertValue copy between
 * the two, and differs compares them. An address is stored as given, without any check.
 */
#pragma once

#include "hparameter.h"

#include <QHostAddress>
#include <QMetaType>

// A network address.
class ParameterHostAddress : public HParameter
{
public:
    ParameterHostAddress(const QString *caption, quint16 access);

    // A null address gives an empty text, not a dash.
    QString toString() const override { return m_value.toString(); }
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }

    const QHostAddress &value() const { return m_value; }
    void setValue(const QHostAddress &value) { m_value = value; }
    void commitValue() override { m_storedValue = m_value; }

private:
    QHostAddress m_value;
    QHostAddress m_storedValue;
};

// A value set aside or copied travels as a QVariant.
Q_DECLARE_METATYPE(QHostAddress)
