/*
 * Extends DeviceMoldR with the variables 11 and 12, the frequencies of two discrete channels. Each
 * build step runs the DeviceMoldR step first and then adds to it.
 */
#include "devicedalm.h"

DeviceDalm::DeviceDalm() : DeviceMoldR(Variant::Dalm)
{
    modelName = QStringLiteral("КАВТОН-ДАЛМ");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceDalm::buildListItems()
{
    DeviceMoldR::buildListItems();
    setVariableNameLists({{"Частота дискретного канала 1", 11}, {"Частота дискретного канала 2", 12}}, {}, {},
                         {});
}

void DeviceDalm::buildParameters()
{
    DeviceMoldR::buildParameters();
    formatModelVariables({
        {11, "Частота дискретного канала 1", false, false, &DeviceMoldR::listUnitsOther, false},
        {12, "Частота дискретного канала 2", false, false, &DeviceMoldR::listUnitsOther, false},
    });
    addFlowSimulationUnitRule();
}

void DeviceDalm::buildCommands()
{
    DeviceMoldR::buildCommands();
    // The groups hold 6 + 7 + 6 codes, matching the 19 records sized for Variant::Dalm.
    addVariableReadCommands({{244, 245, 246, 247, 248, 249}, {0, 1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
}
