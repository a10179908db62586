/*
 * Formats tick labels from value and precision, ignoring the locale passed in.
 */
#include "qcpaxistickertextprint.h"

#include "commontexts.h"

QString QCPAxisTickerTextPrint::getTickLabel(double tick, const QLocale &, QChar, int precision)
{
    return formatFixedTrimmed(tick, precision);
}
