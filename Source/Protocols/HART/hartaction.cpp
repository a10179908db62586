/*
 * Stores a procedure's index and name; function starts empty and must be assigned.
 */
#include "hartaction.h"

HartAction::HartAction(int index, const QString &name) : index(index), name(name) {}
