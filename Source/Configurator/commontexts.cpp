#include "commontexts.h"

#include "settings.h"

#include <cmath>

namespace {
std::unique_ptr<CommonTexts> s_instance;

// The program's own number format: Latin digits, an ASCII minus, no group separator written or
// read. Only the decimal mark is chosen. Grouping "2500" as "2,500" under an English system would
// make a typed "2,501" read as 2.501, since either mark is taken as the decimal one.
QLocale numberFormat(bool decimalComma)
{
    QLocale locale = decimalComma ? QLocale(QLocale::Russian, QLocale::AnyCountry) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QLocale localeForDecimalSetting(int mode)
{
    switch (mode) {
    case 1:
        return numberFormat(false);
    case 2:
        return numberFormat(true);
    default:
        // The system gives its decimal mark only, never its way of writing numbers.
        return numberFormat(QLocale::system().decimalPoint() == QLatin1Char(','));
    }
}
} // namespace

void CommonTexts::create()
{
    if (!s_instance)
        s_instance.reset(new CommonTexts);
}

CommonTexts *CommonTexts::instance()
{
    return s_instance.get();
}

CommonTexts::CommonTexts() : m_locale(std::make_shared<const QLocale>(localeForDecimalSetting(0)))
{
    static const char *const texts[textCount] = {
        "-",    "",           "Название", "Значение",   "Время",           "Сообщение",
        "Порт", "Устройство", "Адрес",    "Переменная", "Поиск устройств", "Завершить поиск",
        "мс",   "с",          "ч",        "мА"};
    for (int i = 0; i < textCount; ++i)
        m_texts[i] = QString::fromUtf8(texts[i]);

    auto fill = [this](int index, std::initializer_list<std::pair<qint16, const char *>> items) {
        for (const auto &item : items)
            m_lists[index].append(ListItem(QString::fromUtf8(item.second), item.first));
    };
    fill(0, {{0, "одно устройство"}, {1, "все устройства"}});
    fill(1, {{0, "только 0"}, {1, "0 ... 15"}, {2, "0 ... 63"}});
    fill(2, {{0, "Держать открытым"}, {1, "Открывать при передаче"}});
    // The RTS mode codes are those the port settings store: there is no code 2.
    fill(3, {{0, "нет"}, {1, "RTS/CTS"}, {3, "Установка RTS с паузой"}});
    fill(4, {{0, "выкл"}, {1, "вкл"}});
    fill(5, {{0, "нет"}, {1, "да"}});
    fill(6, {{0, "не отображать"},
             {1, "график 1"},
             {2, "график 2"},
             {3, "график 3"},
             {4, "график 4"},
             {5, "график 5"}});
    // The code is the number of decimals.
    for (qint16 decimals = 0; decimals <= 9; ++decimals) {
        QString text = QStringLiteral("#X");
        if (decimals > 0)
            text += QLatin1Char('.') + QString(decimals, QLatin1Char('X'));
        m_lists[7].append(ListItem(text, decimals));
    }
    fill(8, {{0, "Переменные"}, {1, "Модель, переменные"}, {2, "Модель, серийный №, переменные"}});
}

CommonTexts::~CommonTexts() = default;

std::shared_ptr<const QLocale> CommonTexts::locale() const
{
    std::lock_guard<std::mutex> lock(m_localeMutex);
    return m_locale;
}

void CommonTexts::setLocale(const QLocale &locale)
{
    // Built completely before it is published; readers holding the old one keep it alive.
    auto replacement = std::make_shared<const QLocale>(locale);
    {
        std::lock_guard<std::mutex> lock(m_localeMutex);
        m_locale.swap(replacement);
    }
    // The old locale, now in replacement, is released outside the lock (or later by its last reader).
}

void CommonTexts::updateLocale()
{
    const Settings *settings = Settings::instance();
    const QLocale wanted = localeForDecimalSetting(settings ? settings->value(idFloatDec).toInt() : 0);
    if (*locale() != wanted)
        setLocale(wanted);
}

QString CommonTexts::programTitle()
{
    return QStringLiteral("HART Pelmix 0.59");
}

QString CommonTexts::dateTimeFormat()
{
    return QStringLiteral("yyyy.MM.dd hh:mm:ss");
}

QString CommonTexts::timeFormat()
{
    return QStringLiteral("hh:mm:ss");
}

QString CommonTexts::dateFormat()
{
    return QStringLiteral("yyyy.MM.dd");
}

QString CommonTexts::logTimeFormat()
{
    const Settings *settings = Settings::instance();
    if (settings && settings->value(idLogShowMsec).toBool())
        return QStringLiteral("hh:mm:ss.zzz");
    return timeFormat();
}

std::shared_ptr<const QLocale> numberLocale()
{
    if (const CommonTexts *texts = CommonTexts::instance())
        return texts->locale();
    static const auto fallback = std::make_shared<const QLocale>(localeForDecimalSetting(0));
    return fallback;
}

QString formatGeneral(double value, int precision)
{
    return numberLocale()->toString(value, 'G', precision);
}

QString formatFixed(double value, int decimals)
{
    return numberLocale()->toString(value, 'f', decimals);
}

QString formatFixedTrimmed(double value, int decimals)
{
    const auto locale = numberLocale();
    QString text = locale->toString(value, 'f', decimals);
    const QChar point = locale->decimalPoint();
    if (!text.contains(point))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(1);
    return text;
}

QString formatNumber(double value, int precision)
{
    const Settings *settings = Settings::instance();
    switch (settings ? settings->numberFormatMode.load() : 0) {
    case 1:
        return formatGeneral(value, 6);
    case 2:
        return formatGeneral(value, 10);
    default:
        // Values too small for the fixed form would read as 0; NaN fails the test and goes fixed.
        if (std::pow(10.0, -precision) > std::fabs(value))
            return formatGeneral(value, precision);
        return formatFixedTrimmed(value, precision);
    }
}

QString hex16Text(quint16 value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString bytesToHexText(const void *data, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto *bytes = static_cast<const quint8 *>(data);
    QString text;
    text.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString timeToDurationText(const QTime &time)
{
    if (!time.isValid())
        return QStringLiteral("-");
    const float seconds = float(time.second()) + float(time.msec()) / 1000.0f;
    QString text;
    if (time.hour() > 0)
        text += QString::number(time.hour()) + QStringLiteral(" час  ");
    if (time.minute() > 0)
        text += QString::number(time.minute()) + QStringLiteral(" мин  ");
    if (text.isEmpty() || seconds > 0)
        text += numberLocale()->toString(double(seconds), 'f', 0) + QStringLiteral(" с ");
    return text;
}
