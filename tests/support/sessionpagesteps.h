#pragma once

// The steps of a session through the real window.
#include "sessionstate.h"

namespace sessions {

void stepPageKeys(Session &s, Random &random);
void stepPageMenu(Session &s, Random &random);
void stepPageRead(Session &s, Random &random);
void stepPageWrite(Session &s, Random &random);
void stepPageProcedure(Session &s, Random &random);
void stepPageOddDevice(Session &s, Random &random);
void stepPageOddList(Session &s, Random &random);
void stepPageResentRefused(Session &s, Random &random);

} // namespace sessions
