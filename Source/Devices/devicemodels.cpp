/*
 * Ties HART device types to the classes that model them. registerAll() first sets the fallback
 * creator, then registers each model under makerId and its own type code. installGenericDevice()
 * can also run alone, which sets the fallback without registering a model.
 */
#include "devicemodels.h"

#include "Bolk/devicebolka.h"
#include "Brek/devicebreka.h"
#include "Brek/devicebrekb.h"
#include "Fenn/devicefenna.h"
#include "Fenn/devicefennb.h"
#include "Gald/devicegaldv.h"
#include "MoldR/devicedalm.h"
#include "MoldR/devicetesk.h"
#include "Ostra/deviceostraa1.h"
#include "Ostra/deviceostraa2.h"
#include "Ostra/deviceostrab2.h"
#include "Ostra/deviceostrac.h"
#include "Ostra/devicevexork.h"
#include "Trel/devicetrela.h"
#include "Trel/devicetrelb.h"
#include "Trel/devicetrelc.h"
#include "Trel/devicetrelk.h"
#include "Zild/devicezilda.h"
#include "Zild/devicezildb.h"
#include "Zolt/devicezolta.h"
#include "Zolt/devicezoltb.h"
#include "deviceunknown.h"
#include "hartdevicebuilder.h"

void DeviceModels::installGenericDevice()
{
    // The device type is handed on to the new object, because one DeviceUnknown class stands for
    // many types.
    HartDeviceBuilder::setFallbackCreator([](quint16 deviceType) { return new DeviceUnknown(deviceType); });
}

void DeviceModels::registerAll()
{
    installGenericDevice();
    // The order is the order of the supported-devices list.
    HartDeviceBuilder::registerDevice<DeviceTrelA>(makerId, 0xEB0C);
    // A model is keyed by the pair of maker and type, here 0x6C3B and 0xEB08. The type codes
    // differ from line to line; a repeated one would give two classes the same key. Sorting the
    // lines by code would reorder the list.
    HartDeviceBuilder::registerDevice<DeviceTrelB>(makerId, 0xEB08);
    HartDeviceBuilder::registerDevice<DeviceTrelC>(makerId, 0xEB17);
    HartDeviceBuilder::registerDevice<DeviceTrelK>(makerId, 0xEB19);
    HartDeviceBuilder::registerDevice<DeviceGaldV>(makerId, 0xEB14);
    HartDeviceBuilder::registerDevice<DeviceFennA>(makerId, 0xEB0B);
    HartDeviceBuilder::registerDevice<DeviceFennB>(makerId, 0xEB11);
    HartDeviceBuilder::registerDevice<DeviceVexorK>(makerId, 0xEB04);
    HartDeviceBuilder::registerDevice<DeviceOstraA1>(makerId, 0xEB1C);
    HartDeviceBuilder::registerDevice<DeviceOstraA2>(makerId, 0xEB09);
    HartDeviceBuilder::registerDevice<DeviceOstraB2>(makerId, 0xEB02);
    HartDeviceBuilder::registerDevice<DeviceOstraC>(makerId, 0xEB0F);
    HartDeviceBuilder::registerDevice<DeviceTesk>(makerId, 0xEB16);
    HartDeviceBuilder::registerDevice<DeviceDalm>(makerId, 0xEB15);
    HartDeviceBuilder::registerDevice<DeviceZildA>(makerId, 0xEB06);
    HartDeviceBuilder::registerDevice<DeviceZildB>(makerId, 0xEB0E);
    // The codes run against the letters: ЗОЛТ-А has the higher 0xEB1B, ЗОЛТ-Б 0xEB1A. Swapped,
    // each gauge would appear under the other's name.
    HartDeviceBuilder::registerDevice<DeviceZoltA>(makerId, 0xEB1B);
    HartDeviceBuilder::registerDevice<DeviceZoltB>(makerId, 0xEB1A);
    HartDeviceBuilder::registerDevice<DeviceBolkA>(makerId, 0xEB18);
    HartDeviceBuilder::registerDevice<DeviceBrekA>(makerId, 0xEB12);
    HartDeviceBuilder::registerDevice<DeviceBrekB>(makerId, 0xEB13);
}
