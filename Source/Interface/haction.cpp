#include "haction.h"

HAction::HAction(int id, QObject *parent) : QAction(parent), m_id(id) {}
