#include "engine/api/engine_state.h"

#include "display/console/console.h"
#include "display/graphics/graphics.h"
#include "drivers/backend.h"
#include "drivers/nican/legacy_port.h"
#include "drivers/nican/nican_layer.h"
#include "drivers/serial/serial.h"
#include "drivers/sim/sim.h"
#include "engine/calib/calib.h"
#include "engine/errors/error_history.h"
#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/group_file.h"
#include "engine/model/request_words.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/naming/naming_state.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/dispatch.h"
#include "engine/operations/string_event_ops.h"
#include "engine/requests/channel_scan.h"
#include "engine/requests/client.h"
#include "engine/requests/executor.h"
#include "engine/requests/message.h"
#include "engine/requests/server_cycle.h"
#include "engine/requests/system_setup.h"
#include "engine/script/control_script.h"
#include "engine/util/mailbox.h"
#include "engine/util/random.h"
#include "platform/console/terminal.h"
#include "platform/nican/control.h"

namespace tavrin {

void ResetEngineState() {
    // From the bottom layer up, each owner its own words.
    platform::ResetConsoleTerminal();
    nican::ResetStandIn();

    ResetErrorRecord();
    ResetEventRecord();
    ResetErrorHistory();

    ResetSystemTables();
    ResetGroupAddresses();
    ResetTimeTexts();
    ResetRequestWords();
    ResetScanHistory();

    ResetStandAloneConversion();
    ResetCopyBuffers();
    ResetRandom();
    ResetConsole();
    ResetGroupDisplay();
    ResetGraphicsState();  // with the windowing layer, the charts and the buttons

    ResetBackEndWords();
    ResetSimulator();
    ResetNIcanLayer();
    ResetLegacyPort();
    ResetSerialFamily();  // with the ports it holds open

    ResetDataOps();
    ResetEventOps();
    // Passing nullptr clears the back-end lookup in use, after the data and event operations are
    // reset.
    UseBackEndLookup(nullptr);

    ResetControlScript();

    ResetMessages();
    ResetClient();
    ResetServerCycle();
    ResetChannelScan();
    ResetExecutor();
    ResetSystemSetUp();

    // The naming state is reset last, after all request handling.
    ResetNamingState();
}

}  // namespace tavrin
