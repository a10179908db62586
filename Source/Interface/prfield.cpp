/*
 * Joins a caption with one EditField, or with a row of them, and passes their changes on as its
 * own signal. The constructors that take a parameter end in build, which reads the name and unit,
 * makes the field and lays it out; the one that takes a caption sets flagList and a grid, which
 * addField then fills. m_field is set only in the first form and m_fields grows only in the
 * second, so the methods test for the form before they act.
 */
#include "prfield.h"

#include "editfield.h"
#include "hparameter.h"
#include "valueguard.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

PrField::PrField(HParameter *parameter, QWidget *parent, uchar layoutMode) : PrField(parameter, -1, parent, layoutMode)
{
}

PrField::PrField(HParameter *parameter, int id, QWidget *parent, uchar layoutMode)
    : PrField(parameter, id, nullptr, parent, layoutMode)
{
}

PrField::PrField(HParameter *parameter, int id, std::shared_ptr<ValueGuard> guard, QWidget *parent,
                 uchar layoutMode)
    : QWidget(parent), m_id(id)
{
    build(parameter, layoutMode, std::move(guard));
}

PrField::PrField(const QString &caption, QWidget *parent) : QWidget(parent), m_flags(flagList)
{
    auto *grid = new QGridLayout(this);
    clearLayoutSpacing(grid);
    m_label = new QLabel(caption, this);
    grid->addWidget(m_label, 0, 0);
}

void PrField::build(HParameter *parameter, uchar layoutMode, std::shared_ptr<ValueGuard> guard)
{
    QString name;
    QString unit;
    bool hasUnit = false;
    {
        // Name and unit are copied while the lock is held, and the braces release it before the
        // field is made. If the lock or the parameter is missing, both stay empty.
        ValueGuard::Lock values(guard);
        if (values && parameter) {
            name = parameter->name() ? *parameter->name() : QString();
            hasUnit = parameter->unitText != nullptr;
            unit = hasUnit ? *parameter->unitText : QString();
        }
    }
    // The guard is moved away here, so nothing below may use it.
    m_field = new EditField(parameter, std::move(guard), this);
    switch (layoutMode) {
    case 0: {
        auto *box = new QVBoxLayout(this);
        clearLayoutSpacing(box);
        m_label = new QLabel(name, this);
        box->addWidget(m_label);
        box->addWidget(m_field);
        break;
    }
    case 1: {
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(2, 2, 2, 2);
        box->setSpacing(10);
        m_label = new QLabel(name, this);
        box->addWidget(m_label);
        box->addWidget(m_field);
        break;
    }
    case 2: {
        auto *box = new QHBoxLayout(this);
        clearLayoutSpacing(box);
        box->addWidget(m_field);
        break;
    }
    default:
        break;
    }
    // This has to follow the switch, because setUnitText extends the label made there; in mode 2
    // there is no label and the unit is not shown.
    if (hasUnit)
        setUnitText(unit);
    connect(m_field, &EditField::changed, this, &PrField::changed);
}

void PrField::addField(HParameter *parameter)
{
    // The flag also vouches for the cast below: only the list form has a grid as its layout.
    if (!testFlag(flagList))
        return;
    auto *grid = static_cast<QGridLayout *>(layout());
    auto *field = new EditField(parameter, this);
    m_fields.append(field);
    connect(field, &EditField::changed, this, &PrField::changed);
    // The caption holds column 0, so the first field goes to column 1 and the next to column 2.
    // The caption is then placed again to span the columns there are now.
    grid->addWidget(field, 1, grid->columnCount());
    grid->addWidget(m_label, 0, 0, 1, grid->columnCount());
}

void PrField::setUnitText(const QString &text)
{
    if (!m_label)
        return;
    QString caption = m_label->text();
    // The first unit is appended: "Timeout" with "ms" becomes "Timeout, ms". A later "s" replaces
    // what follows the last comma and gives "Timeout, s", so earlier commas in the caption
    // survive.
    if (!testFlag(flagUnitText)) {
        caption += QStringLiteral(", ") + text;
        setFlag(flagUnitText, true);
    } else {
        const int at = caption.lastIndexOf(QStringLiteral(", "));
        caption = (at >= 0 ? caption.left(at) : caption) + QStringLiteral(", ") + text;
    }
    m_label->setText(caption);
}

void PrField::setUnitFromParameter(HParameter *parameter)
{
    // The unit is the parameter's own text from toString(), not its unitText.
    if (parameter)
        setUnitText(parameter->toString());
}

void PrField::setLabelAlignment(int alignment)
{
    if (m_label)
        m_label->setAlignment(Qt::Alignment(alignment));
}

void PrField::refresh()
{
    // Covers both forms: the single field if there is one, then the fields of the list, which is
    // empty in the other form.
    if (m_field)
        m_field->rebuild();
    for (EditField *field : qAsConst(m_fields))
        field->rebuild();
}

void PrField::selectAll()
{
    if (m_field)
        m_field->selectAll();
}

void PrField::setFieldHeight(int height)
{
    if (!m_field)
        return;
    m_field->setFixedHeight(height);
    // The Maximum policy keeps the surrounding layout from stretching the widget beyond its size
    // hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

HParameter *PrField::parameter() const
{
    return m_field ? m_field->parameter() : nullptr;
}

void PrField::setFlag(uchar mask, bool on)
{
    m_flags = on ? uchar(m_flags | mask) : uchar(m_flags & ~mask);
}

void PrField::clearLayoutSpacing(QLayout *layout)
{
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PrField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit signalShow();
}
