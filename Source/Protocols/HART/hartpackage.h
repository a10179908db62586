#pragma once

#include <QByteArray>
#include <QString>

// The bytes of one exchange direction. A port's exchange engine keeps one request and one
// response package and reuses them for every exchange.
class HartPackage
{
public:
    virtual ~HartPackage() = default;

    void clear() { bytes.clear(); }
    void setBytes(const QByteArray &data) { bytes = data; }
    // Upper-case hexadecimal, each byte followed by one blank (as the exchange log shows frames).
    QString hexText() const;

    QByteArray bytes;
};
