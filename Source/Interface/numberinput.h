#pragma once

class QEvent;
class QLocale;
class QString;

// Text rules shared by the number entry boxes.
namespace NumberInput {

// Turns pasted or typed text into a number text of the locale where possible: drops group
// separators and stray characters and, for reals, maps either decimal mark to the locale's.
void repair(QString &text, const QLocale &locale, bool real);

// True for the events after which a box shows its value again: Enter and leaving the field.
bool endsEditing(const QEvent *event);

} // namespace NumberInput
