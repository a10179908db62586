/*
 * Deletes the parameters that the struct's pointers refer to, one delete for each of the forty
 * members. The parameter headers are included because delete needs the complete type to run the
 * right destructor.
 */
#include "deviceparameterinfocommon.h"

#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

// Last field first, the reverse of the member order.
DeviceParameterInfoCommon::~DeviceParameterInfoCommon()
{
    // The members start as null and delete on null does nothing, so a field that was not created
    // needs no test. The pointers are not reset afterwards, so nothing may read them once this
    // list has begun.
    delete conf_out_current_mode;
    delete info_out_current_mode;
    delete info_out_type;
    delete info_message;
    delete info_descriptor;
    delete info_date;
    delete info_asm_number;
    delete info_long_tag;
    delete info_tag;
    delete info_pv_damping;
    delete conf_pv_serial_num;
    delete info_pv_limit_units;
    delete info_pv_min_spawn;
    delete info_pv_limit_ltl;
    delete info_pv_limit_utl;
    delete info_pv_class;
    delete info_pv_serial_num;
    delete info_write_protect_write;
    delete info_write_protect;
    delete info_pv_range_val_lo;
    delete info_pv_range_val_hi;
    delete info_pv_range_units;
    delete info_pv_alarm_code;
    delete info_pv_transf_func;
    delete info_phys_signal;
    delete info_out_profile;
    delete device_address;
    delete info_config_change;
    delete info_device_max_var;
    delete info_prb_response;
    delete info_serial_number;
    delete info_hard_version;
    delete info_soft_version;
    delete info_device_version;
    delete info_hart_version;
    delete info_prb_request;
    delete info_manufacture_id;
    delete info_device_type;
    delete info_manufacture_id_text;
    delete info_device_type_text;
}
