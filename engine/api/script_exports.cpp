// MakeNextControl_D: the next line of a control script.
#include "engine/api/export_call.h"
#include "engine/script/control_script.h"
#include "tavrin.h"

extern "C" TAVRIN_EXPORT int32_t MakeNextControl_D(char* path, char* out, int32_t* line) {
    const tavrin::ExportCall call;
    return tavrin::MakeNextControl(path, out, line);
}
