#include "deviceparameterstatusexpand.h"

#include "parameterenum.h"

// Last field first, the reverse of the member order.
DeviceParameterStatusExpand::~DeviceParameterStatusExpand()
{
    delete status_expand_function_check;
    delete status_expand_out_of_spec;
    delete status_expand_failure;
    delete status_expand_critical_pow;
    delete status_expand_var_alert;
    delete status_expand_maintenance;
}
