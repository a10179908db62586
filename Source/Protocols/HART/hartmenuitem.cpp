/*
 * Stores a menu line as a kind and one QVariant, which holds either the caption or an untyped
 * pointer.
 */
#include "hartmenuitem.h"

HartMenuItem::HartMenuItem(const QString &text) : kind(Caption), value(text) {}

HartMenuItem::HartMenuItem(HParameter *parameter)
    : kind(Parameter), value(QVariant::fromValue(static_cast<void *>(parameter)))
{
}

HartMenuItem::HartMenuItem(HartAction *action)
    : kind(Action), value(QVariant::fromValue(static_cast<void *>(action)))
{
}

bool HartMenuItem::operator==(const HartMenuItem &other) const
{
    // Pointer items are equal when they point at the same object, whatever its content.
    return kind == other.kind && value == other.value;
}

HParameter *HartMenuItem::parameter() const
{
    // The void pointer carries no class and an Action item passes this test too, so callers must
    // check kind first.
    return value.userType() == QMetaType::VoidStar ? static_cast<HParameter *>(value.value<void *>())
                                                   : nullptr;
}

HartAction *HartMenuItem::action() const
{
    return value.userType() == QMetaType::VoidStar ? static_cast<HartAction *>(value.value<void *>())
                                                   : nullptr;
}

QString HartMenuItem::text() const
{
    return value.toString();
}
