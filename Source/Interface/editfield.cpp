/*
 * Edits one HParameter through a widget chosen by the parameter's type. build() drops a widget
 * made for another type and lets fill() create or reload the editor. A user's change then goes
 * through onValueChangeStart() and onValueChangeFinish(), or straight to signalApply, and on to
 * onEdit(), write() and the changed() signal. m_building makes the field ignore signals raised by
 * its own loading, and m_changePending stops an end of editing without a change from writing.
 * Values are loaded and stored under a ValueGuard::Lock, and nothing is loaded or stored without
 * it.
 */
#include "editfield.h"

#include "hartprotocol.h"
#include "hcombobox.h"
#include "hdoublespinbox.h"
#include "hintspinbox.h"
#include "hmessagebox.h"
#include "hpathpicker.h"
#include "parameters.h"
#include "valueguard.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int styleIconSize = 80;

// Colours offered for a line style, in the order of the colour box.
const QColor &styleColor(int index)
{
    // Built on the first call. The index is not checked, so callers must stay between 0 and
    // styleColorCount - 1.
    static const QColor colors[] = {
        QColor(250, 60, 60),   QColor(240, 130, 40),  QColor(230, 175, 45),  QColor(230, 220, 50),
        QColor(255, 255, 0),   QColor(160, 230, 50),  QColor(0, 128, 0),     QColor(0, 210, 140),
        QColor(0, 200, 200),   QColor(0, 160, 255),   QColor(30, 60, 255),   QColor(110, 0, 220),
        QColor(160, 0, 200),   QColor(0, 255, 255),   QColor(189, 183, 107), QColor(210, 180, 140),
        QColor(176, 196, 222), QColor(Qt::white),     QColor(Qt::lightGray), QColor(Qt::gray),
        QColor(Qt::darkGray),  QColor(Qt::black),     QColor(Qt::transparent)};
    return colors[index];
}
// Must match the number of entries in styleColor(): a larger count makes fill() read past the
// array, a smaller one hides the last colours.
constexpr int styleColorCount = 23;
// Widths run from 1 to this number, and width w sits at index w - 1 of the width box.
constexpr int styleWidthCount = 5;

// Object names by which fill() and write() find the two boxes again inside the plain container
// widget of a line style.
const char colorBoxName[] = "colorBox";
const char widthBoxName[] = "widthBox";

// Packed ASCII has no lower case: what is typed in it becomes upper case at once.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // The text is changed in place and the line edit takes it back. Nothing is rejected here, so a
    // character outside the set can still be typed; write() catches it with fitsCharset().
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Tests a single character. For Latin-1, "é" (0xE9) passes and the Cyrillic "Ж" (0x416) fails,
// being above 0xFF. A charset other than the two named accepts everything, so write() refuses no
// text for it.
bool fitsCharset(QChar c, quint8 charset)
{
    switch (charset) {
    case ParameterString::CharsetPackedAscii:
        return HartProtocol::isPackedAscii(c);
    case ParameterString::CharsetLatin1:
        return c.unicode() <= 0xFF;
    default:
        return true;
    }
}

// Describes the permitted characters for the refusal message. Whatever is not Latin-1 is described
// as packed ASCII; that holds because fitsCharset() refuses characters for these two charsets
// only.
QString charsetText(quint8 charset)
{
    if (charset == ParameterString::CharsetLatin1)
        return QStringLiteral("латинские буквы, цифры и знаки кодировки Latin-1");
    // Letters, digits and the space are already named in the sentence, so only the other
    // characters of the table are listed, each with a space before it.
    QString signs;
    for (const QChar c : HartProtocol::packedAsciiTable()) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' '))
            signs += QLatin1Char(' ') + c;
    }
    return QStringLiteral("заглавные латинские буквы A-Z, цифры 0-9, пробел и знаки") + signs;
}

// With a side of 80 the rectangle is 78 wide, and its one-pixel pen covers columns 0 to 78, so the
// right and lower edges stay inside the pixmap.
void drawOutline(QPixmap &pixmap)
{
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 2, pixmap.height() - 2);
}
} // namespace

// Leaves the field without an editor until build() is given a parameter.
EditField::EditField(QWidget *parent) : QWidget(parent)
{
    init();
}

EditField::EditField(HParameter *parameter, QWidget *parent) : EditField(parameter, nullptr, parent) {}

// The field shares ownership of the guard but never deletes the parameter. init() must run before
// build(), which puts the editor into the layout made there.
EditField::EditField(HParameter *parameter, std::shared_ptr<ValueGuard> guard, QWidget *parent)
    : QWidget(parent), m_guard(std::move(guard))
{
    init();
    build(parameter);
}

void EditField::init()
{
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Connected during construction, ahead of outside receivers: with direct connections the slots
    // run in this order, so write() has run by the time the others hear signalApply.
    connect(this, &EditField::signalApply, this, &EditField::onEdit);
}

// Each octet is 0 to 255, with leading zeros allowed: "001" matches the first alternative, while
// "256" matches none. One arg() call replaces all four %1 marks.
QString EditField::addressPattern()
{
    return QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])"));
}

// Loads the stored value again, discarding what was typed; onEdit() uses it to undo an edit that
// is not allowed.
void EditField::rebuild()
{
    build(m_parameter);
}

// Shows the given parameter, reusing the present widget when the type is the same. A null
// parameter changes nothing, so the former one stays shown and editable.
void EditField::build(HParameter *parameter)
{
    if (!parameter)
        return;
    int type = -1;
    {
        // Held only while the type is read; it is released before the widgets are exchanged and
        // before fill() takes its own lock.
        ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
        if (!alive) {
            // The device is gone: keep what is shown, allow no edit.
            if (m_widget)
                m_widget->setEnabled(false);
            return;
        }
        type = parameter->type();
    }
    // A widget of the same type is only reloaded. One of another type has to go, because fill()
    // and write() cast m_widget by the parameter's type without checking.
    if (m_widget && m_widgetType != type) {
        // The old widget may still report an end of editing while it waits for deletion.
        m_widget->disconnect(this);
        // The boxes of a line style and the line edit inside a HComboBox are connected to this
        // field themselves, so disconnecting the outer widget alone would leave their signals
        // alive.
        for (QObject *child : m_widget->findChildren<QObject *>())
            child->disconnect(this);
        m_layout->removeWidget(m_widget);
        m_widget->hide();
        // Not deleted at once, because build() can be reached from a signal of this very widget,
        // through onEdit() and rebuild().
        m_widget->deleteLater();
        m_widget = nullptr;
    }
    // The setters in fill() raise the same signals as the user does; while this is set,
    // onValueChangeStart() and onEdit() ignore them. A return added between here and the reset
    // would leave the field deaf to edits.
    m_building = true;
    m_parameter = parameter;

    // Tells fill() whether to connect signals too. Connecting again on a reload would deliver each
    // signal twice.
    const bool created = !m_widget;
    const bool filled = fill(parameter, created);
    if (created && m_widget) {
        m_layout->addWidget(m_widget);
        m_widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    // The loaded value has replaced the typed one, so a later end of editing must not count as a
    // user's change.
    m_changePending = false;
    m_building = false;
    // Records the type the widget was made for: the next build() compares with it, and selectAll()
    // picks its cast by it.
    m_widgetType = m_widget ? type : -1;
    // A value whose device is gone is shown but no longer editable.
    if (!filled && m_widget)
        m_widget->setEnabled(false);
}

// Creates the editor or reloads the present one, and returns false if it could not: no lock, a
// type without an editor, or a text widget of the other kind. The lock is held to the end, so
// value, limits and the writable state are read under one lock. After a failure with created set,
// m_widget may still be null.
bool EditField::fill(HParameter *p, bool created)
{
    ValueGuard::Lock values(m_guard);
    if (!values)
        return false;

    switch (p->type()) {
    case HParameter::TypeDouble:
    case HParameter::TypeFloat: {
        auto *box = created ? new HDoubleSpinBox(this) : static_cast<HDoubleSpinBox *>(m_widget);
        if (p->type() == HParameter::TypeDouble) {
            auto *value = static_cast<ParameterDouble *>(p);
            // Decimals, format and range go in before the value, so that the value meets this
            // parameter's limits and not those of the one shown before.
            box->setDecimals(value->precision());
            box->setFormat(value->format());
            box->setRange(value->minimum(), value->maximum());
            box->setValue(value->value());
        } else {
            auto *value = static_cast<ParameterFloat *>(p);
            box->setDecimals(value->precision);
            box->setFormat(value->format);
            box->setRange(double(value->minimum), double(value->maximum));
            box->setValue(double(value->value));
        }
        if (created) {
            // A change of value only marks the edit as pending; the end of editing applies it. A
            // number is thus written once and not at each keystroke.
            connect(box, &HDoubleSpinBox::valueChanged, this, &EditField::onValueChangeStart);
            connect(box, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        m_widget = box;
        break;
    }
    case HParameter::TypeInt: {
        auto *value = static_cast<ParameterInt *>(p);
        auto *box = created ? new HIntSpinBox(this) : static_cast<HIntSpinBox *>(m_widget);
        box->setTop(value->maximum());
        box->setBottom(value->minimum());
        box->setValue(value->value());
        box->setMasked(value->isMasked());
        if (created) {
            connect(box, &HIntSpinBox::valueChanged, this, &EditField::onValueChangeStart);
            connect(box, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        m_widget = box;
        break;
    }
    case HParameter::TypeEnum: {
        auto *value = static_cast<ParameterEnum *>(p);
        auto *box = created ? new QComboBox(this) : static_cast<QComboBox *>(m_widget);
        // Focus comes by a click, not by the Tab key.
        if (created)
            box->setFocusPolicy(Qt::ClickFocus);
        box->clear();
        // Stays -1 when no entry has the value's code. With duplicate codes the last one wins,
        // since the loop does not stop at a match.
        int current = -1;
        if (const QList<ListItem> *items = value->itemList()) {
            for (const ListItem &item : *items) {
                box->addItem(item.text, int(item.code));
                if (item.code == value->value())
                    current = box->count() - 1;
            }
        }
        // Needed even for -1: the box selects the first entry added to it by itself, and an
        // unknown value would then appear as that entry.
        box->setCurrentIndex(current);
        if (created)
            connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditField::signalApply);
        m_widget = box;
        break;
    }
    case HParameter::TypeString: {
        auto *value = static_cast<ParameterString *>(p);
        if (p->testFlag(HParameter::FlagMultiLine)) {
            // A single-line editor of the same type would have to be replaced.
            if (!created && !qobject_cast<QTextEdit *>(m_widget))
                return false;
            auto *edit = created ? new QTextEdit(this) : static_cast<QTextEdit *>(m_widget);
            edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            edit->setPlainText(value->value());
            // QTextEdit has no signal for the end of editing, so each change of the text is
            // applied at once.
            if (created)
                connect(edit, &QTextEdit::textChanged, this, &EditField::signalApply);
            m_widget = edit;
        } else {
            if (!created && !qobject_cast<QLineEdit *>(m_widget))
                return false;
            auto *edit = created ? new QLineEdit(this) : static_cast<QLineEdit *>(m_widget);
            // Set before the text, because a line edit cuts its text to the maximum length in
            // force.
            edit->setMaxLength(value->maxLength());
            const QValidator *upperCase = nullptr;
            // The validator is reused on a reload; otherwise each rebuild() would leave another
            // one as a child of the line edit. For other charsets the null pointer removes it.
            if (value->charset == ParameterString::CharsetPackedAscii)
                upperCase = edit->validator() ? edit->validator() : new UpperCaseValidator(edit);
            edit->setValidator(upperCase);
            edit->setText(value->value());
            if (created) {
                connect(edit, &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
                connect(edit, &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
            }
            m_widget = edit;
        }
        break;
    }
    case HParameter::TypeStringEnum: {
        auto *value = static_cast<ParameterStringEnum *>(p);
        auto *box = created ? new HComboBox(this) : static_cast<HComboBox *>(m_widget);
        if (created) {
            box->setFocusPolicy(Qt::ClickFocus);
            // The value adds its own text to the shared proposals when it is set.
            box->setInsertPolicy(QComboBox::NoInsert);
            // What is typed is taken as typed: an earlier entry that begins with it ("/dev/pts/88"
            // for "/dev/pts/8") is another port, so nothing completes; the list still offers the
            // earlier entries. The box matches a typed text against its entries with its
            // completer's case sensitivity: one with nothing to propose keeps "ttyusb0" from
            // becoming "ttyUSB0".
            auto *exact = new QCompleter(new QStringListModel(box), box);
            exact->setCaseSensitivity(Qt::CaseSensitive);
            box->setCompleter(exact);
        }
        box->clear();
        for (const ListItem &item : value->itemsCopy())
            box->addItem(item.text, int(item.code));
        box->lineEdit()->setMaxLength(value->maxLength());
        // A box drops the entries beyond its maximum count. At least one is allowed, even with a
        // capacity of 0.
        box->setMaxCount(qMax(1, int(value->capacity())));
        box->setCurrentText(value->value());
        if (created) {
            // Typed text waits for the end of editing, while picking an entry from the list
            // applies at once.
            connect(box->lineEdit(), &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
            connect(box->lineEdit(), &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
            connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditField::signalApply);
            connect(box, &HComboBox::signalRemoveItem, this, &EditField::onListItemRemove);
        }
        m_widget = box;
        break;
    }
    case HParameter::TypeTime: {
        auto *edit = created ? new QTimeEdit(this) : static_cast<QTimeEdit *>(m_widget);
        edit->setDisplayFormat(CommonTexts::timeFormat());
        edit->setTime(static_cast<ParameterTime *>(p)->value());
        if (created) {
            connect(edit, &QTimeEdit::timeChanged, this, &EditField::onValueChangeStart);
            connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        m_widget = edit;
        break;
    }
    case HParameter::TypeDate: {
        auto *edit = created ? new QDateEdit(this) : static_cast<QDateEdit *>(m_widget);
        edit->setDisplayFormat(CommonTexts::dateFormat());
        edit->setDate(static_cast<ParameterDate *>(p)->value());
        if (created) {
            connect(edit, &QDateEdit::dateChanged, this, &EditField::onValueChangeStart);
            connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        m_widget = edit;
        break;
    }
    case HParameter::TypeDateTime: {
        auto *edit = created ? new QDateTimeEdit(this) : static_cast<QDateTimeEdit *>(m_widget);
        edit->setDisplayFormat(CommonTexts::dateTimeFormat());
        edit->setDateTime(static_cast<ParameterDateTime *>(p)->value());
        if (created) {
            connect(edit, &QDateTimeEdit::dateTimeChanged, this, &EditField::onValueChangeStart);
            connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        m_widget = edit;
        break;
    }
    case HParameter::TypeHostAddress: {
        auto *edit = created ? new QLineEdit(this) : static_cast<QLineEdit *>(m_widget);
        // With a validator, a line edit reports the end of editing only for acceptable text, so a
        // half-typed "192.168." is not applied.
        if (created)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(addressPattern()), edit));
        edit->setText(p->toString());
        if (created) {
            connect(edit, &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
            connect(edit, &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
        }
        m_widget = edit;
        break;
    }
    case HParameter::TypePath: {
        auto *value = static_cast<ParameterPath *>(p);
        auto *picker = created ? new HPathPicker(this) : static_cast<HPathPicker *>(m_widget);
        picker->setPath(value->value());
        picker->setFilter(value->filter);
        // Any other mode number leaves the picker's mode as it was.
        if (value->mode <= 1)
            picker->setMode(value->mode);
        if (created)
            connect(picker, &HPathPicker::signalChanged, this, &EditField::signalApply);
        m_widget = picker;
        break;
    }
    case HParameter::TypeStyle: {
        auto *value = static_cast<ParameterStyle *>(p);
        // Two combo boxes in a plain container stand for one value. The container is created once;
        // both lists are refilled on each load.
        QWidget *box = m_widget;
        if (created) {
            box = new QWidget(this);
            auto *layout = new QHBoxLayout(box);
            layout->setSpacing(0);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *colors = new QComboBox(box);
            colors->setObjectName(QLatin1String(colorBoxName));
            auto *widths = new QComboBox(box);
            widths->setObjectName(QLatin1String(widthBoxName));
            layout->addWidget(colors);
            layout->addWidget(widths);
        }
        auto *colors = box->findChild<QComboBox *>(QLatin1String(colorBoxName));
        auto *widths = box->findChild<QComboBox *>(QLatin1String(widthBoxName));
        colors->clear();
        widths->clear();
        // A colour that is not offered leaves the box without a selection, and write() then keeps
        // the stored colour.
        int currentColor = -1;
        for (int i = 0; i < styleColorCount; ++i) {
            addColorItem(colors, styleColor(i));
            if (styleColor(i) == value->color())
                currentColor = i;
        }
        // Width 3 selects index 2; a width outside 1 to 5 leaves the box blank.
        int currentWidth = -1;
        for (int w = 1; w <= styleWidthCount; ++w) {
            addWidthItem(widths, w);
            if (w == value->width())
                currentWidth = w - 1;
        }
        colors->setCurrentIndex(currentColor);
        widths->setCurrentIndex(currentWidth);
        if (created) {
            connect(colors, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditField::signalApply);
            connect(widths, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditField::signalApply);
        }
        m_widget = box;
        break;
    }
    default:
        return false;
    }
    // Also enables an editor again that build() had disabled while the device was gone.
    m_widget->setEnabled(p->isWritable());
    return true;
}

// The colour itself is stored as the item's data, where write() reads it back. The outline keeps
// the transparent entry visible.
void EditField::addColorItem(QComboBox *box, const QColor &color)
{
    QPixmap pixmap(styleIconSize, styleIconSize);
    pixmap.fill(color);
    drawOutline(pixmap);
    box->addItem(QIcon(pixmap), tr("Цвет"), color);
}

void EditField::addWidthItem(QComboBox *box, int width)
{
    QPixmap pixmap(styleIconSize, styleIconSize);
    pixmap.fill(Qt::white);
    {
        // The inner block ends this painter before drawOutline() opens its own, as a pixmap can
        // have only one active painter at a time.
        QPainter painter(&pixmap);
        // The line is drawn one thinner than the width it stands for: widths 1 to 5 give pens of
        // 0.5, 1, 2, 3 and 4. The 0.5 replaces a zero for width 1.
        const qreal penWidth = width - 1 == 0 ? 0.5 : qreal(width - 1);
        painter.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const int h = pixmap.height();
        painter.drawLine(QPointF(2, h / 2), QPointF(pixmap.width() - 4, h / 2));
    }
    drawOutline(pixmap);
    box->addItem(QIcon(pixmap), tr("Толщина"), width);
}

// Notes that the shown value differs from the loaded one; nothing is stored yet.
void EditField::onValueChangeStart()
{
    if (m_building)
        return;
    m_changePending = true;
}

// Editing also ends when the focus leaves an untouched field, or a second time after Enter. The
// pending mark lets just one end per change through.
void EditField::onValueChangeFinish()
{
    if (!m_changePending)
        return;
    // Cleared before the signal goes out, so that another end of editing raised while it is
    // handled finds nothing to apply.
    m_changePending = false;
    if (!m_building)
        emit signalApply();
}

// The slot behind signalApply, where all edits meet. changed() is emitted only after write() has
// returned true.
void EditField::onEdit()
{
    if (m_building || !m_parameter || !m_widget)
        return;
    // The callback is optional. When it refuses, the stored value is shown again and changed() is
    // not emitted.
    if (refusesEdits && refusesEdits()) {
        rebuild();
        return;
    }
    if (!write())
        return;
    emit changed();
}

// Moves the widget's content into the parameter. It returns false without a lock, for an
// enumeration with nothing selected and for text with an unfit character; a clamped number or a
// shortened text still counts as written.
bool EditField::write()
{
    HParameter *p = m_parameter;
    // Collected under the lock and used after its release: correcting the widget and reporting to
    // the user need no lock.
    QString cutText;
    bool cut = false;
    QString refusal;
    QString kept;
    QString clamped;
    {
        ValueGuard::Lock values(m_guard);
        if (!values)
            return false;
        switch (p->type()) {
        case HParameter::TypeDouble:
        case HParameter::TypeFloat: {
            const auto *box = static_cast<HDoubleSpinBox *>(m_widget);
            const double entered = box->value();
            double stored = entered;
            double bottom = box->bottom();
            double top = box->top();
            bool changed = false;
            if (p->type() == HParameter::TypeDouble) {
                auto *value = static_cast<ParameterDouble *>(p);
                value->setValue(entered);
                // Read back to learn what the parameter made of the number; a difference means it
                // was adjusted.
                stored = value->value();
                // The message names the narrower of the two ranges, the editor's and the
                // parameter's.
                bottom = qMax(bottom, value->minimum());
                top = qMin(top, value->maximum());
                changed = stored != entered;
            } else {
                auto *value = static_cast<ParameterFloat *>(p);
                // Rounding to single precision is no change of the number.
                value->setValue(float(entered));
                stored = double(value->value);
                bottom = qMax(bottom, double(value->minimum));
                top = qMin(top, double(value->maximum));
                // Compared as floats: 0.1 stored as a float and widened again is about
                // 0.1000000015, which would look like a change from the entered 0.1.
                changed = value->value != float(entered);
            }
            // The editor may have corrected the entry already, and then the parameter takes the
            // number unchanged. A clampedEntry() that is not empty is therefore reported too, and
            // quoted as the typed text.
            if (changed || !box->clampedEntry().isEmpty())
                clamped = clampedText(
                    *p, box->clampedEntry().isEmpty() ? box->textFromValue(entered) : box->clampedEntry(),
                    box->textFromValue(bottom), box->textFromValue(top), box->textFromValue(stored));
            break;
        }
        case HParameter::TypeInt: {
            const auto *box = static_cast<HIntSpinBox *>(m_widget);
            auto *value = static_cast<ParameterInt *>(p);
            value->setValue(box->value());
            // Same check as for the floating types. With editor limits 0 to 15 and parameter
            // limits 1 to 10, the message names 1 to 10.
            if (value->value() != box->value() || !box->clampedEntry().isEmpty())
                clamped = clampedText(*p,
                                      box->clampedEntry().isEmpty() ? box->textFromValue(box->value())
                                                                    : box->clampedEntry(),
                                      box->textFromValue(qMax(box->bottom(), value->minimum())),
                                      box->textFromValue(qMin(box->top(), value->maximum())),
                                      box->textFromValue(value->value()));
            break;
        }
        case HParameter::TypeEnum: {
            auto *box = static_cast<QComboBox *>(m_widget);
            // Nothing is selected, so there is nothing to store; leaving here also skips
            // markEdited() and changed().
            if (box->currentIndex() < 0)
                return false;
            static_cast<ParameterEnum *>(p)->setValue(qint16(box->currentData().toInt()));
            break;
        }
        case HParameter::TypeString: {
            auto *value = static_cast<ParameterString *>(p);
            if (auto *edit = qobject_cast<QTextEdit *>(m_widget)) {
                QString text = edit->toPlainText();
                // The text editor has no length limit of its own. With a maximum of 32, a text of
                // 40 characters keeps its first 32.
                if (text.size() > value->maxLength()) {
                    text.truncate(value->maxLength());
                    cutText = text;
                    cut = true;
                }
                value->setText(text);
            } else if (auto *line = qobject_cast<QLineEdit *>(m_widget)) {
                const QString text = line->text();
                // Finds the first character the charset lacks. The text is stored whole or not at
                // all, and the message names only this character.
                const auto unfit = std::find_if(text.cbegin(), text.cend(),
                                                [value](QChar c) { return !fitsCharset(c, value->charset); });
                if (unfit == text.cend()) {
                    value->setText(text);
                } else {
                    const QString *name = value->name();
                    refusal =
                        QStringLiteral("Поле «%1» не может содержать символ «%2».\nДопустимы %3.")
                            .arg(name ? *name : QString(), QString(*unfit), charsetText(value->charset));
                    kept = value->value();
                }
            }
            break;
        }
        case HParameter::TypeStringEnum:
            static_cast<ParameterStringEnum *>(p)->setText(static_cast<HComboBox *>(m_widget)->currentText());
            break;
        case HParameter::TypeTime:
            static_cast<ParameterTime *>(p)->setValue(static_cast<QTimeEdit *>(m_widget)->time());
            break;
        case HParameter::TypeDate:
            static_cast<ParameterDate *>(p)->setValue(static_cast<QDateEdit *>(m_widget)->date());
            break;
        case HParameter::TypeDateTime:
            static_cast<ParameterDateTime *>(p)->setValue(static_cast<QDateTimeEdit *>(m_widget)->dateTime());
            break;
        case HParameter::TypeHostAddress:
            static_cast<ParameterHostAddress *>(p)->setValue(
                QHostAddress(static_cast<QLineEdit *>(m_widget)->text()));
            break;
        case HParameter::TypePath:
            static_cast<ParameterPath *>(p)->setValue(static_cast<HPathPicker *>(m_widget)->path());
            break;
        case HParameter::TypeStyle: {
            auto *value = static_cast<ParameterStyle *>(p);
            auto *colors = m_widget->findChild<QComboBox *>(QLatin1String(colorBoxName));
            auto *widths = m_widget->findChild<QComboBox *>(QLatin1String(widthBoxName));
            // A box without a selection leaves its half of the style alone, so changing the width
            // does not overwrite a colour missing from the list.
            if (colors->currentIndex() >= 0)
                value->setColor(colors->currentData().value<QColor>());
            if (widths->currentIndex() >= 0)
                value->setWidth(quint8(widths->currentData().toInt()));
            break;
        }
        default:
            break;
        }
        // Under the same lock as the value: a read arriving in between must find it the user's.
        if (marksUserEdit)
            p->markEdited();
    }
    if (!refusal.isEmpty()) {
        // The device could not take the text: it is not written, the field shows the value again.
        m_building = true;
        // Only the single-line branch sets a refusal, so the cast holds. Without m_building the
        // restored text would count as a new pending change.
        static_cast<QLineEdit *>(m_widget)->setText(kept);
        m_building = false;
        reportRefusal(refusal);
        return false;
    }
    // The value is taken as the limits allow; the user hears at once that it is not what was typed.
    if (!clamped.isEmpty())
        reportRefusal(clamped);
    // A flag of its own is needed, since the shortened text may be empty when the maximum length
    // is 0.
    if (cut) {
        // Shown as stored; the echo of textChanged must not write again.
        auto *edit = static_cast<QTextEdit *>(m_widget);
        m_building = true;
        edit->setPlainText(cutText);
        // Setting the text moves the cursor to the start; at the end the user can go on typing.
        edit->moveCursor(QTextCursor::End);
        m_building = false;
    }
    return true;
}

// Builds the message for a number outside its limits. It reads the parameter, so write() calls it
// while still holding the lock. Name and unit may be null and then become empty strings.
QString EditField::clampedText(const HParameter &parameter, const QString &typed, const QString &bottom,
                               const QString &top, const QString &taken)
{
    const QString unit = parameter.unitText && !parameter.unitText->isEmpty()
                             ? QLatin1Char(' ') + *parameter.unitText
                             : QString();
    const QString name = parameter.name() ? *parameter.name() : QString();
    // A secret is never shown, not even to the one who typed it.
    if (parameter.isMasked())
        return QStringLiteral("Значение поля «%1» вне пределов от %2 до %3%4.").arg(name, bottom, top, unit);
    // The unit %5 appears twice and is filled in both places. This form of arg() replaces all
    // marks in one pass, so a "%2" within the typed text or the name stays as it is.
    return QStringLiteral("Значение %1 поля «%2» вне пределов от %3 до %4%5.\nУстановлено %6%5.")
        .arg(typed, name, bottom, top, unit, taken);
}

void EditField::reportRefusal(const QString &text)
{
    // Shown after the event that ended the editing: the focus is on its way elsewhere, and a
    // table closes its cell editor meanwhile.
    QPointer<QWidget> window = this->window();
    // The window, not this field, is the timer's context, because the field may be deleted before
    // the timer fires. If the window goes first, the call is dropped.
    QTimer::singleShot(0, window, [window, text] {
        if (!window)
            return;
        auto *box = new HMessageBox(window);
        // open() returns at once, so no code here could delete the box after use; it deletes
        // itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        box->setText(text);
        box->open();
    });
}

// Goes by m_widgetType and not by the parameter, so it needs no lock and the casts fit the widget
// as built. Enumerations and line styles only receive the focus.
void EditField::selectAll()
{
    if (!m_parameter || !m_widget)
        return;
    m_widget->setFocus(Qt::OtherFocusReason);
    switch (m_widgetType) {
    case HParameter::TypeDouble:
    case HParameter::TypeFloat:
    case HParameter::TypeInt:
        static_cast<QAbstractSpinBox *>(m_widget)->selectAll();
        break;
    case HParameter::TypeString:
        if (auto *edit = qobject_cast<QTextEdit *>(m_widget))
            edit->selectAll();
        else if (auto *line = qobject_cast<QLineEdit *>(m_widget))
            line->selectAll();
        break;
    case HParameter::TypeHostAddress:
        static_cast<QLineEdit *>(m_widget)->selectAll();
        break;
    case HParameter::TypeStringEnum:
        static_cast<QComboBox *>(m_widget)->lineEdit()->selectAll();
        break;
    case HParameter::TypePath:
        static_cast<HPathPicker *>(m_widget)->selectAll();
        break;
    case HParameter::TypeTime:
    case HParameter::TypeDate:
    case HParameter::TypeDateTime: {
        // The time and date editors both derive from QDateTimeEdit, so one cast serves all three
        // types. Only the first section is selected, such as the hours of a format that begins
        // with them.
        auto *edit = static_cast<QDateTimeEdit *>(m_widget);
        if (edit->sectionCount() > 0)
            edit->setSelectedSection(edit->sectionAt(0));
        break;
    }
    default:
        break;
    }
}

// A following end of editing then writes nothing. The typed text stays in the widget until the
// next rebuild().
void EditField::cancelEdit()
{
    m_changePending = false;
}

// Applies to the present widget only; the palette is not kept for one that a later build()
// creates.
void EditField::setEditorPalette(const QPalette &palette)
{
    if (m_widget)
        m_widget->setPalette(palette);
}

// Removes the text from the parameter's list only; no changed() follows. The type is checked first
// because the cast itself checks nothing.
void EditField::onListItemRemove(QString txtData)
{
    ValueGuard::Lock values(m_guard);
    if (values && m_parameter && m_parameter->type() == HParameter::TypeStringEnum)
        static_cast<ParameterStringEnum *>(m_parameter)->removeText(txtData);
}
