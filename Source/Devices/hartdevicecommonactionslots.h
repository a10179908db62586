#pragma once

#include <QObject>

class HartDeviceCommon;

// The receiver through which the action input window drives a procedure dialog of a device: the
// window calls a slot when the user edits a bound parameter and listens to the signals to redraw.
// Created by a procedure in its port thread and living as long as the procedure's input record.
class HartDeviceCommonActionSlots : public QObject
{
    Q_OBJECT

public:
    explicit HartDeviceCommonActionSlots(HartDeviceCommon *device);

    HartDeviceCommon *device() const { return m_device; }

signals:
    // Redraw the parameter rows (values and editability).
    void signalUpdateActionModel();
    // Rebuild the rows from the record's parameters (some were shown or hidden).
    void signalUpdateModelParameters();
    // The window relays the key of a pressed button.
    void signalButtonPressed(uchar key);

public slots:
    // Applies the preset of the fixed-current mode picked in the window; commits and sends nothing.
    void onFixedCurrentModeChange();
    void onUpdateAfterChange();

private:
    HartDeviceCommon *m_device;
};
