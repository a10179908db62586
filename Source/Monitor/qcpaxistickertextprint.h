#pragma once

#include <qcustomplot.h>

// Value-axis labels in the program's number format: fixed point in the program's number locale,
// trailing zeros dropped ("12.5" or "12,5", "20").
class QCPAxisTickerTextPrint : public QCPAxisTicker
{
protected:
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;
};
