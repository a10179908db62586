#pragma once

#include <QString>
#include <QVariant>

class HParameter;
class HartAction;

// One line of a device menu: a caption, a parameter or a procedure. Parameters and procedures
// belong to the device; the item only points at them.
class HartMenuItem
{
public:
    enum Kind : quint8
    {
        Caption = 0,
        Parameter = 1,
        Action = 2
    };

    HartMenuItem() = default;
    explicit HartMenuItem(const QString &text);
    explicit HartMenuItem(HParameter *parameter);
    explicit HartMenuItem(HartAction *action);

    bool operator==(const HartMenuItem &other) const;
    bool operator!=(const HartMenuItem &other) const { return !(*this == other); }

    // Neither checks the kind: a caption item gives null.
    HParameter *parameter() const;
    HartAction *action() const;
    QString text() const;

    quint8 kind = Caption;
    QVariant value;
};
