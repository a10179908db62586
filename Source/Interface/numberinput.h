#pragma once

class QEvent;
class QLocale;
class QString;

// Text rules shared by the number entry boxes.
namespace NumberInput {

// Turns pasted or typed text into a number text of the locale where possible: drops group
// separators and stray characters and, for reals, maps either decimal mark to the locale's.
void repair(QString &text, const QLocale &locale, bool real);

// Takes a comma or a point as the locale's decimal mark, whatever the locale: users type either,
// and a locale that groups with the other one would read "2,5" as 25 or as no number at all. The
// other mark stays only where it groups as the locale writes numbers ("1,234.5", "12,345").
void unifyDecimalMark(QString &text, const QLocale &locale);

// False when the text holds the locale's group separator anywhere but between groups of three
// digits of the whole part ("2,5" in English is no grouped number).
bool isGroupedAsLocale(const QString &text, const QLocale &locale);

// The number the text holds, read as the boxes accept it; false when it holds none.
bool readReal(const QString &text, const QLocale &locale, double &value);
bool readInt(const QString &text, const QLocale &locale, int &value);

// True for the events after which a box shows its value again: Enter and leaving the field.
bool endsEditing(const QEvent *event);

} // namespace NumberInput
