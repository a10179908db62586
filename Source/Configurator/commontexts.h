#pragma once

#include "listitem.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTime>
#include <array>
#include <memory>
#include <mutex>

// Shared captions, units, option lists, formats and the number locale of the whole program.
// Created once at start-up before Settings; texts and lists never change afterwards and are read
// from any thread. Only the locale is replaced, from the GUI thread, while port threads format
// numbers with it: every reader takes its own reference to an immutable locale, so a replacement
// never changes a locale somebody is using.
class CommonTexts
{
public:
    enum
    {
        textCount = 16,
        listCount = 9
    };

    static void create();
    static CommonTexts *instance();

    // The number locale; the returned reference keeps that locale alive while the caller uses it.
    std::shared_ptr<const QLocale> locale() const;
    // Applies idFloatDec: 1 a decimal point, 2 a decimal comma, else the system's decimal mark; the
    // rest of the number format is the program's own, without group separators.
    void updateLocale();

    QString *text(int index) { return &m_texts[index]; }
    QList<ListItem> *list(int index) { return &m_lists[index]; }

    static QString programTitle();
    static QString dateTimeFormat();
    static QString timeFormat();
    static QString dateFormat();
    // Follows idLogShowMsec at every call.
    static QString logTimeFormat();

    CommonTexts(const CommonTexts &) = delete;
    CommonTexts &operator=(const CommonTexts &) = delete;
    ~CommonTexts();

private:
    CommonTexts();
    void setLocale(const QLocale &locale);

    // Guards the pointer only, never held while formatting. A standard mutex: the thread checker sees
    // its waits, while a contended QMutex waits inside Qt where the checker cannot follow.
    mutable std::mutex m_localeMutex;
    std::shared_ptr<const QLocale> m_locale;
    std::array<QString, textCount> m_texts;
    std::array<QList<ListItem>, listCount> m_lists;
};

// The number locale for formatting: the shared one, or the system locale before the shared texts exist.
std::shared_ptr<const QLocale> numberLocale();

// General form ('G', upper-case exponent) with that many significant digits.
QString formatGeneral(double value, int precision);
// Fixed form with that many decimals.
QString formatFixed(double value, int decimals);
// Fixed form without trailing zeros and without a trailing decimal separator.
QString formatFixedTrimmed(double value, int decimals);
// The form chosen by idFloatFormat (Settings::numberFormatMode).
QString formatNumber(double value, int precision);
// Four upper-case hexadecimal digits.
QString hex16Text(quint16 value);
// Every byte as two upper-case hexadecimal digits and a blank ("01 AB ").
QString bytesToHexText(const void *data, int length);
// Hours, minutes and seconds of a duration kept in a QTime; "-" for an invalid time.
QString timeToDurationText(const QTime &time);
