#pragma once

#include "listitem.h"

#include <QList>

// The choice lists of the two-input temperature transmitters. A model leaves the lists of features
// it lacks empty (no compensation type on ГАЛД В, no trim or ADC rate on ФЕНН Б, relay lists on
// ФЕНН Б only).
struct DualInputLists
{
    QList<ListItem> listPvMode;
    QList<ListItem> listVariableMode;
    QList<ListItem> listProbeType;
    QList<ListItem> listSensorConnection;
    QList<ListItem> listTemStandart;
    QList<ListItem> listProbeConnection;
    QList<ListItem> listCompType;
    QList<ListItem> listSafetyProfile;
    QList<ListItem> listInputDiagnostic;
    QList<ListItem> listCorrDiagnostic;
    QList<ListItem> listLineDiagnostic;
    QList<ListItem> listAdcRate;
    QList<ListItem> listTrimState;
    QList<ListItem> listTrimCount;
    QList<ListItem> listRelayLockCode;
    QList<ListItem> listRelayTest;
    QList<ListItem> listRelayState;
    QList<ListItem> listRelayAlarmFunc;
    QList<ListItem> listRelaySetpointFunc;
};
