#include "harthandler.h"

HartHandler::HartHandler(QObject *parent) : QObject(parent) {}
