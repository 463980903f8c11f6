/*
 * Maps an error code to its message text and to a flag that asks for the driver status text.
 * GetErrorText splits the code into category, procedure and action, then sends it down one of two
 * paths. Engine codes go through EngineText, which serves shared rows for generic actions and
 * per-procedure rows with their own default text. Back-end codes go through BackEndText, which
 * needs the category and procedure pair to be listed in kListedProcs before it looks for a row.
 * Every lookup scans a constant table linearly and takes the first match; nothing is stored or
 * changed at run time.
 */
#include "engine/errors/message_table.h"

#include <algorithm>
#include <iterator>

namespace tavrin {

namespace {

// Texts of the table's defaults.
constexpr const char* kUnknownProcedureCode = "Unknown Procedure Code    ";
// Returned with flag 0 by BackEndText when the procedure is listed for its category but no row
// matches the action. For example, CatNtcan2 lists ProcTakeDCSstate but has no rows for it, so any
// nonzero action for that pair gives this text.
constexpr const char* kUnknownProcedureError = "Unknown Procedure Error  ";

// clang-format off
constexpr MessageRow kMessageRows[] = {
    {CatEngine, kAnyProc, 0x01, 0, "Syst Structure is exceed  "},
    {CatEngine, kAnyProc, 0x02, 0, "Data cell has zero length "},
    {CatEngine, kAnyProc, 0x03, 0, "FragMAX number is exceed  "},
    {CatEngine, kAnyProc, 0x04, 0, "ChanMAX number is exceed  "},
    {CatEngine, kAnyProc, 0x05, 0, "UnitMAX number is exceed  "},
    {CatEngine, kAnyProc, 0x06, 0, "PortMAX number is exceed  "},
    {CatEngine, kAnyProc, 0x07, 0, "NodeMAX number is exceed  "},
    {CatEngine, kAnyProc, 0x08, 0, "HostMAX number is exceed  "},
    {CatEngine, kAnyProc, 0x09, 0, "LimiMAX number is exceed  "},
    {CatEngine, kAnyProc, 0x0a, 0, "Can't find Manf/Prod Name "},
    {CatEngine, kAnyProc, 0x0b, 0, "Reserve NTcan             "},
    {CatEngine, kAnyProc, 0x0c, 0, "Node is OFF the System    "},
    {CatEngine, kAnyProc, 0x0d, 0, "Port is OFF the System    "},
    {CatEngine, kAnyProc, 0x0e, 0, "Unit is OFF the System    "},
    {CatEngine, kAnyProc, 0x0f, 0, "Reserve NIcan             "},
    {CatEngine, kAnyProc, 0x10, 0, "Node is not Ready         "},
    {CatEngine, kAnyProc, 0x11, 0, "Port is not Ready         "},
    {CatEngine, kAnyProc, 0x12, 0, "Unit is not Ready         "},
    {CatEngine, kAnyProc, 0x13, 0, "Chan is not Ready         "},
    {CatEngine, kAnyProc, 0x14, 0, "Node has no Status Access "},
    {CatEngine, kAnyProc, 0x15, 0, "Unit has no Status Access "},
    {CatEngine, kAnyProc, 0x16, 0, "Unit/Chan is not Writable "},
    {CatEngine, kAnyProc, 0x17, 0, "Unit/Chan is not Readable "},
    {CatEngine, kAnyProc, 0x18, 0, "Unit/Chan isn't Eventable "},
    {CatEngine, kAnyProc, 0x19, 0, "Unit/Chan isn't Periodabl "},
    {CatEngine, kAnyProc, 0x1a, 0, "Reserve                   "},
    {CatEngine, kAnyProc, 0x1e, 0, "Can't reopen InfoOut File "},
    {CatEngine, kAnyProc, 0x1f, 0, "Can't reopen ShowInf File "},
    {CatEngine, ProcInitDCShost, 0x20, 0, "Can't open SystConfig File"},
    {CatEngine, ProcInitDCShost, 0x21, 0, "Can't open HostConfig File"},
    {CatEngine, ProcInitDCShost, 0x22, 0, "Can't open NodeConfig File"},
    {CatEngine, ProcInitDCShost, 0x23, 0, "Can't open UnitConfig File"},
    {CatEngine, ProcInitDCShost, 0x24, 0, "Can't open Limit_type File"},
    {CatEngine, ProcInitDCShost, 0x25, 0, "Can't open Calibrat-n File"},
    {CatEngine, ProcInitDCShost, 0x26, 0, "Can not open ErrorOut File"},
    {CatEngine, ProcGetScanInfo, 0x20, 0, " Fill Unit Info messExceed"},
    {CatEngine, ProcGetScanInfo, 0x21, 0, " Fill Port Info messExceed"},
    {CatEngine, ProcGetScanInfo, 0x22, 0, " Fill Node Info messExceed"},
    {CatEngine, ProcGetScanInfo, 0x23, 0, " Fill Host Info messExceed"},
    {CatEngine, ProcGetScanInfo, 0x24, 0, " Fill Scan Info messExceed"},
    {CatEngine, ProcGetScanInfo, 0x25, 0, " COM_Mess has wrong params"},
    {CatEngine, ProcGetScanInfo, 0x26, 0, " EXE_Mess has wrong params"},
    {CatEngine, ProcGetScanInfo, 0x27, 0, " EXE_Message is too long  "},
    {CatEngine, ProcGetScanInfo, 0x28, 0, " Host Info did not found  "},
    {CatEngine, ProcGetScanInfo, 0x29, 0, " Node Info did not found  "},
    {CatEngine, ProcGetScanInfo, 0x2a, 0, " Port Info did not found  "},
    {CatEngine, ProcGetScanInfo, 0x2b, 0, " Unit Info did not found  "},
    {CatEngine, ProcGetScanInfo, 0x2c, 0, " Chan Info did not found  "},
    {CatEngine, ProcGetScanInfo, 0x2d, 0, "EXE_Mess Data is too short"},
    {CatEngine, ProcGetScanInfo, 0x2e, 0, "Unknown System desir_State"},
    {CatEngine, ProcGetScanInfo, 0x30, 0, " COM_Mess: Unknown Funct  "},
    {CatEngine, ProcGetScanInfo, 0x31, 0, "EXE_Data Size is too large"},
    {CatEngine, ProcGetScanInfo, 0x32, 0, "EXE_Stat Size is too large"},
    {CatEngine, ProcGetScanInfo, 0x35, 0, " Message Info overfulled  "},
    {CatEngine, ProcGetScanInfo, 0x36, 0, " Fragm info_Numb exceed   "},
    {CatEngine, ProcGetScanInfo, 0x37, 0, " Fragm scan_Numb exceed   "},
    {CatEngine, ProcActionError, 0x20, 0, " Startup() couldn't find  "},
    {CatEngine, ProcActionError, 0x21, 0, " Server - Unknown Host:   "},
    {CatEngine, ProcActionError, 0x22, 0, " Server Socket Opening    "},
    {CatEngine, ProcActionError, 0x23, 0, " Set fast socket option   "},
    {CatEngine, ProcActionError, 0x24, 0, " Server Binding Procedure "},
    {CatEngine, ProcActionError, 0x25, 0, " Server rlogind - Accept  "},
    {CatEngine, ProcActionError, 0x26, 0, " Server RequMes receiving "},
    {CatEngine, ProcActionError, 0x27, 0, " Server RespMess sending  "},
    {CatEngine, ProcActionError, 0x28, 0, " Client - Unknown Host:   "},
    {CatEngine, ProcActionError, 0x29, 0, " Client Socket Opening    "},
    {CatEngine, ProcActionError, 0x2a, 0, " Client Connect Procedure "},
    {CatEngine, ProcActionError, 0x2b, 0, " Client RequMess sending  "},
    {CatEngine, ProcActionError, 0x2c, 0, " Client RespMes receiving "},
    {CatEngine, ProcActionError, 0x2d, 0, " Client Send Select TmOut "},
    {CatEngine, ProcActionError, 0x2f, 0, " Client Send Select Fault "},
    {CatEngine, ProcActionError, 0x30, 0, " Client Read Select TmOut "},
    {CatEngine, ProcActionError, 0x31, 0, " Client Read Select Fault "},
    {CatEngine, ProcActionError, 0x32, 0, " Server Send Select Fault "},
    {CatEngine, ProcActionError, 0x33, 0, " Server Read Select Fault "},
    {CatEngine, ProcActionError, 0x34, 0, " Server Access Select Err "},
    {CatEngine, ProcActionError, 0x35, 0, " Socket Closing Procedure "},
    {CatEngine, ProcActionError, 0x36, 0, " Function Code is unknown "},
    {CatEngine, ProcActionError, 0x37, 0, " Parent, can't open Pipe  "},
    {CatEngine, ProcActionError, 0x38, 0, " Parent, child call Failed"},
    {CatEngine, ProcActionError, 0x39, 0, " Parent, Can't fork       "},
    {CatEngine, ProcActionError, 0x3a, 0, " System overfull Error    "},
    {CatEngine, ProcActionError, 0x3b, 0, " A usable WinSock DLL     "},
    {CatEngine, ProcActionError, 0x3c, 0, " New Socket               "},
    {CatEngine, ProcRequestError, 0x20, 0, "Can't open CtrlScript File"},
    {CatEngine, ProcRequestError, 0x21, 0, " Can not close Script File"},
    {CatEngine, ProcRequestError, 0x30, 0, " Find set of CAN numbers  "},
    {CatEngine, ProcRequestError, 0x31, 0, " CAN Message Error        "},
    {CatEngine, ProcRequestError, 0x32, 0, "Can't open CrystCalib File"},
    {CatEngine, ProcRequestError, 0x33, 0, "Can't open DAC-config File"},
    {CatEngine, ProcSetGetByName, 0x20, 0, " Tree_start: NULL_argument"},
    {CatEngine, ProcSetGetByName, 0x21, 0, " Tree_up:    NULL_argument"},
    {CatEngine, ProcSetGetByName, 0x22, 0, " Can't go: Tree_down      "},
    {CatEngine, ProcSetGetByName, 0x23, 0, " Can't create new treenode"},
    {CatEngine, ProcSetGetByName, 0x24, 0, " Can't create new tree    "},
    {CatEngine, ProcSetGetByName, 0x25, 0, " Tree_addnode: NULL_argum "},
    {CatEngine, ProcSetGetByName, 0x26, 0, " No 'nextnodes' more      "},
    {CatEngine, ProcSetGetByName, 0x27, 0, " Tree_getdata: NULL_argum "},
    {CatEngine, ProcSetGetByName, 0x28, 0, " Tree_getfuladdr: NULL_arg"},
    {CatEngine, ProcSetGetByName, 0x29, 0, " GetNearDownNodes:NULL_arg"},
    {CatEngine, ProcSetGetByName, 0x2a, 0, " Can not open Naming File "},
    {CatEngine, ProcSetGetByName, 0x2b, 0, " Number of levels exceed  "},
    {CatEngine, ProcSetGetByName, 0x2c, 0, " GetTreeItem: NULL_arg(s) "},
    {CatEngine, ProcSetGetByName, 0x2d, 0, " Can't find node by Iden  "},
    {CatEngine, ProcSetGetByName, 0x2e, 0, " GetTreeNode: NULL_arg(s) "},
    {CatEngine, ProcSetGetByName, 0x30, 0, " GetTreeAddr: NULL_arg(s) "},
    {CatEngine, ProcSetGetByName, 0x31, 0, " GetTreeAddr - find node  "},
    {CatEngine, ProcSetGetByName, 0x32, 0, " Can't find addr by Anode1"},
    {CatEngine, ProcSetGetByName, 0x33, 0, " GetTreAdrByNode: NULL_arg"},
    {CatEngine, ProcSetGetByName, 0x34, 0, " NULL pointer to AddrNode "},
    {CatEngine, ProcSetGetByName, 0x35, 0, " Can't find addr by Anode2"},
    {CatEngine, ProcSetGetByName, 0x36, 0, " GetTreeName: NULL_arg(s) "},
    {CatEngine, ProcSetGetByName, 0x37, 0, " GetTreeName - find node  "},
    {CatEngine, ProcSetGetByName, 0x38, 0, " Can't find name by Nnode1"},
    {CatEngine, ProcSetGetByName, 0x39, 0, " GetTreNamByNode: NULL_arg"},
    {CatEngine, ProcSetGetByName, 0x3a, 0, " NULL pointer to NameNode "},
    {CatEngine, ProcSetGetByName, 0x3b, 0, " Can't find name by Nnode2"},
    {CatEngine, ProcSetGetByName, 0x3c, 0, " SetItemPointer: NULL_arg "},
    {CatEngine, ProcSetGetByName, 0x3d, 0, " Get Item pointer to data "},
    {CatEngine, ProcSetGetByName, 0x3e, 0, " GetItemPointer: NULL_arg "},
    {CatEngine, ProcSetGetByName, 0x3f, 0, " Find set of CAN numbers  "},
    {CatEngine, ProcErrorHandle, 0x20, 0, " Write/Read Data NOT equal"},
    {CatTrunvalex, ProcInitDCSnode, 0x20, 1, "OpenNInetIntfObj()       "},
    {CatTrunvalex, ProcInitDCSunit, 0x20, 1, "OpenNIcanObject() failure"},
    {CatTrunvalex, ProcInitDCSunit, 0x21, 1, "CrNotifAnalyz() falure   "},
    {CatTrunvalex, ProcInitDCSunit, 0x22, 1, "CanCrNotifBox() falure   "},
    {CatTrunvalex, ProcInitDCSunit, 0x23, 1, "CanSdoServ() falure      "},
    {CatTrunvalex, ProcInitDCSunit, 0x24, 1, "CanCrNotifGuard() falure "},
    {CatTrunvalex, ProcInitDCSunit, 0x25, 1, "CanNmtServSelect() falure"},
    {CatTrunvalex, ProcInitDCSunit, 0x26, 1, "CanBoxWrite() falure     "},
    {CatTrunvalex, ProcInitDCSunit, 0x27, 0, "Can't find Unit by Name  "},
    {CatTrunvalex, ProcSendDCSdata, 0x20, 1, "Unit Write procedure     "},
    {CatTrunvalex, ProcTakeDCSdata, 0x20, 1, "Unit Read procedure      "},
    {CatTrunvalex, ProcTakeDCSdata, 0x21, 0, "Unit Access procedure    "},
    {CatTrunvalex, ProcWaitDCSevent, 0x20, 0, "Unit Event procedure     "},
    {CatTrunvalex, ProcCloseDCSunit, 0x20, 1, "CAN ObjClose      Error  "},
    {CatTrunvalex, ProcCloseDCSnode, 0x20, 1, "CAN Close NetwObj Error  "},
    {CatTrunvalex, ProcCloseDCShost, 0x20, 0, "CANerrFile 'Cout_err.dat'"},
    {CatTrunvalex, ProcCloseDCShost, 0x21, 0, "CANbusFile 'Cout_bus.dat'"},
    {CatSimulator, ProcInitDCSnode, 0x20, 1, "OpenNInetIntfObj()       "},
    {CatSimulator, ProcInitDCSunit, 0x20, 1, "OpenNIcanObject() failure"},
    {CatSimulator, ProcInitDCSunit, 0x21, 1, "CrNotifAnalyz() falure   "},
    {CatSimulator, ProcInitDCSunit, 0x22, 1, "CanCrNotifBox() falure   "},
    {CatSimulator, ProcInitDCSunit, 0x23, 1, "CanSdoService() falure   "},
    {CatSimulator, ProcInitDCSunit, 0x24, 1, "CanCrNotifGuard() falure "},
    {CatSimulator, ProcInitDCSunit, 0x25, 1, "CanNmtService() falure   "},
    {CatSimulator, ProcInitDCSunit, 0x26, 1, "CanBoxWrite()   falure   "},
    {CatSimulator, ProcInitDCSunit, 0x27, 0, "Can't find Unit by Name  "},
    {CatSimulator, ProcSendDCSdata, 0x20, 1, "Unit Write procedure     "},
    {CatSimulator, ProcTakeDCSdata, 0x20, 1, "Unit Read procedure      "},
    {CatSimulator, ProcWaitDCSevent, 0x20, 1, "Unit Event procedure     "},
    {CatSimulator, ProcWaitDCSevent, 0x21, 0, "TimeOut of Data waiting  "},
    {CatSimulator, ProcCloseDCSunit, 0x20, 1, "CAN ObjClose proc_Error  "},
    {CatSimulator, ProcCloseDCSunit, 0x21, 1, "CanNmtService() falure   "},
    {CatSimulator, ProcCloseDCSnode, 0x20, 1, "CAN Close NetwObj Error  "},
    {CatSimulator, ProcCloseDCShost, 0x20, 0, "CANerrFile 'Cout_err.txt'"},
    {CatSimulator, ProcCloseDCShost, 0x21, 0, "CANbusFile 'Cout_bus.dat'"},
    {CatSerial, ProcInitDCSnode, 0x20, 1, "PC serial port(Node) Init"},
    {CatSerial, ProcInitDCSunit, 0x20, 1, "PC serial port Unit Init "},
    {CatSerial, ProcSendDCSdata, 0x20, 1, "PC serial port Send Data "},
    {CatSerial, ProcTakeDCSdata, 0x20, 1, "PC serial port Take Data "},
    {CatSerial, ProcSimEvent, 0x20, 1, "PC serial port Wait Event"},
    {CatParallel, ProcInitDCSnode, 0x20, 1, "PC parall port(Node) Init"},
    {CatParallel, ProcInitDCSunit, 0x20, 1, "PC parall port Unit Init "},
    {CatParallel, ProcSendDCSdata, 0x20, 1, "PC parall port Send Data "},
    {CatParallel, ProcTakeDCSdata, 0x20, 1, "PC parall port Take Data "},
    {CatParallel, ProcSimEvent, 0x20, 1, "PC parall port Wait Event"},
    {CatSimulatorTree, ProcInitDCSnode, 0x20, 1, "canOpen                  "},
    {CatSimulatorTree, ProcInitDCSnode, 0x21, 1, "canSetBaudrate()         "},
    {CatSimulatorTree, ProcInitDCSnode, 0x22, 1, "canIdAdd(SEND)           "},
    {CatSimulatorTree, ProcInitDCSnode, 0x23, 1, "canIdAdd(REPL)           "},
    {CatSimulatorTree, ProcInitDCSnode, 0x24, 1, "canIdAdd(Chan)           "},
    {CatSimulatorTree, ProcInitDCSunit, 0x20, 1, "QRT_OperMode: canWrite() "},
    {CatSimulatorTree, ProcInitDCSunit, 0x21, 1, "QRT_ConfMode: canWrite(1)"},
    {CatSimulatorTree, ProcInitDCSunit, 0x22, 1, "QRT_SetCstId: canWrite(1)"},
    {CatSimulatorTree, ProcInitDCSunit, 0x23, 1, "QRT_SetCstId: canWrite(2)"},
    {CatSimulatorTree, ProcSendDCSdata, 0x20, 1, "WriteData: canWrite()    "},
    {CatSimulatorTree, ProcTakeDCSdata, 0x20, 1, "Read Data: canWrite()    "},
    {CatSimulatorTree, ProcTakeDCSdata, 0x21, 1, "Read Data: canRead()     "},
    {CatSimulatorTree, ProcTakeDCSdata, 0x22, 1, "Some messages are lost   "},
    {CatSimulatorTree, ProcTakeDCSdata, 0x23, 1, "RdDataID Waiting TimeOut "},
    {CatSimulatorTree, ProcWaitDCSevent, 0x20, 1, "canRead()                "},
    {CatSimulatorTree, ProcWaitDCSevent, 0x21, 1, "Some messages are lost   "},
    {CatSimulatorTree, ProcWaitDCSevent, 0x22, 1, "EvDataID Waiting TimeOut "},
    {CatSimulatorTree, ProcCloseDCSunit, 0x20, 0, "Frag-s Number is too much"},
    {CatSimulatorTree, ProcCloseDCSnode, 0x20, 1, "canIdClear(SEND          "},
    {CatSimulatorTree, ProcCloseDCSnode, 0x21, 1, "canIdClear(REPL)         "},
    {CatSimulatorTree, ProcCloseDCSnode, 0x22, 1, "canIdClear(Chan)         "},
    {CatSimulatorTree, ProcCloseDCSnode, 0x23, 1, "Port_Close               "},
    {CatNtcan2, ProcInitDCSnode, 0x20, 1, "Port canOpen() failed    "},
    {CatNtcan2, ProcInitDCSnode, 0x21, 1, "CrstSetBrate() : canWr() "},
    {CatNtcan2, ProcInitDCSnode, 0x22, 1, "Low UnPo NoBrd canIdAdd()"},
    {CatNtcan2, ProcInitDCSnode, 0x23, 1, "Low UnPo Broad canIdAdd()"},
    {CatNtcan2, ProcInitDCSnode, 0x24, 1, "Hgh UnPo NoBrd canIdAdd()"},
    {CatNtcan2, ProcInitDCSnode, 0x25, 1, "Hgh UnPo Broad canIdAdd()"},
    {CatNtcan2, ProcInitDCSnode, 0x26, 1, "LowP Broadcast canIdAdd()"},
    {CatNtcan2, ProcInitDCSunit, 0x20, 1, "FrBgUnitReset():CANoper()"},
    {CatNtcan2, ProcInitDCSunit, 0x21, 1, "FrBgSendPerd() :CANoper()"},
    {CatNtcan2, ProcInitDCSunit, 0x22, 1, "FrBgAsynMode() :CANoper()"},
    {CatNtcan2, ProcInitDCSunit, 0x23, 1, "FrBgUnitStart():CANoper()"},
    {CatNtcan2, ProcSendDCSstate, 0x20, 0, "No access to Unit status "},
    {CatNtcan2, ProcSendDCSstate, 0x21, 0, "Status is not Writable   "},
    {CatNtcan2, ProcSendDCSstate, 0x22, 0, "CrstADCregsWr(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x23, 0, "CrstADCsetWRt(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x24, 0, "CrstADCsetGRn(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x25, 0, "CrstADCpumpDs(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x26, 1, "CrstADCunipol(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x27, 0, "CrstADCcalibr(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x28, 0, "CrstADCserial(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x29, 0, "CrstADCsavePw(): canWr() "},
    {CatNtcan2, ProcSendDCSstate, 0x2a, 1, "CrstADCreset():  canWr() "},
    {CatNtcan2, ProcSendDCSdata, 0x20, 0, "Chan Fragment Numb exceed"},
    {CatNtcan2, ProcSendDCSdata, 0x21, 1, "Write Data Procedure     "},
    {CatNtcan2, ProcTakeDCSdata, 0x20, 0, "Chan Fragment Numb exceed"},
    {CatNtcan2, ProcTakeDCSdata, 0x21, 1, "Read Data Procedure      "},
    {CatNtcan2, ProcWaitDCSevent, 0x20, 0, "Chan Fragment Numb exceed"},
    {CatNtcan2, ProcWaitDCSevent, 0x21, 1, "Wait Event Procedure     "},
    {CatNtcan2, ProcCloseDCSunit, 0x20, 1, "Close Unit Procedure     "},
    {CatNtcan2, ProcCloseDCSnode, 0x20, 1, "canIdDelete(cstSEND)     "},
    {CatNtcan2, ProcCloseDCSnode, 0x21, 1, "canIdDelete(cstREPL)     "},
    {CatNtcan2, ProcCloseDCSnode, 0x22, 1, "CloseDCSunit(Unum/Iden)  "},
    {CatNtcan2, ProcCloseDCSnode, 0x23, 1, "canIdDelete(Unum/Iden)   "},
    {CatNtcan2, ProcCloseDCSnode, 0x24, 0, "Frag-s Number is too much"},
    {CatNtcan3, ProcInitDCSnode, 0x20, 1, "Port canOpen() failed    "},
    {CatNtcan3, ProcInitDCSnode, 0x21, 1, "CrstSetBrate() : canWr() "},
    {CatNtcan3, ProcInitDCSnode, 0x22, 0, "Low UnPo NoBrd canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x23, 0, "Low UnPo Broad canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x24, 0, "Low PoUn NoBrd canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x25, 0, "Low PoUn Broad canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x26, 0, "Hgh UnPo NoBrd canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x27, 0, "Hgh UnPo Broad canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x28, 0, "Hgh PoUn NoBrd canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x29, 0, "Hgh PoUn Broad canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x2a, 1, "Unit CAN Id:   canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x2b, 1, "Unit CAN Id:   canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x2c, 1, "Unit CAN Id:   canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x2d, 0, "LowP Broadcast canIdAdd()"},
    {CatNtcan3, ProcInitDCSnode, 0x2e, 0, "Frag-s Number is too much"},
    {CatNtcan3, ProcInitDCSunit, 0x20, 0, "CrstUnitBrate(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x21, 0, "CrstUnitReset(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x22, 0, "CrstUnitInit() : canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x23, 0, "CrstUnitResEr(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x24, 0, "CrstUnitSttRd(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x25, 0, "CrstUnitSttRd(): canRd() "},
    {CatNtcan3, ProcInitDCSunit, 0x26, 0, "CrstScanBrcst(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x27, 0, "CrstScanBrcst(): canRd() "},
    {CatNtcan3, ProcInitDCSunit, 0x28, 0, "CrstUnitEnMes(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x29, 0, "CrstUnitDsMes(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x2a, 0, "CrstUnitEnPer(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x2b, 0, "CrstUnitDsPer(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x2c, 0, "CrstUnitEnAck(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x2d, 0, "CrstUnitDsAck(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x2e, 0, "CrstUnitSttRd(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x2f, 0, "CrstUnitReset(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x31, 0, "CrstUnitEnDbg(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x32, 0, "CrstUnitDsDbg(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x33, 0, "CrstScanIndiv(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x34, 0, "CrstScanIndiv(): canRd() "},
    {CatNtcan3, ProcInitDCSunit, 0x35, 0, "CrstADCstatRd(): canWr() "},
    {CatNtcan3, ProcInitDCSunit, 0x36, 0, "CrstADCstatRd(): canRd() "},
    {CatNtcan3, ProcWriteDCSstate, 0x20, 0, "CrstADCregsWr(): canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x21, 0, "CrstADCsetWRt(): canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x22, 0, "CrstADCsetGRn(): canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x23, 0, "CrstADCpumpDs(): canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x24, 0, "CrstADCunipol(): canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x25, 0, "CrstADCreset():  canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x26, 0, "CrstADCcalibr(): canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x27, 0, "CrstADCserial(): canWr() "},
    {CatNtcan3, ProcWriteDCSstate, 0x28, 0, "CrstADCsavePw(): canWr() "},
    {CatNtcan3, ProcSendDCSdata, 0x20, 1, "Write Data Procedure     "},
    {CatNtcan3, ProcTakeDCSdata, 0x20, 0, "CrstADCdataRd(): canWr() "},
    {CatNtcan3, ProcTakeDCSdata, 0x21, 0, "CrstADCloclRd(): canWr() "},
    {CatNtcan3, ProcTakeDCSdata, 0x22, 0, "CrstADCloclRd(): canRd() "},
    {CatNtcan3, ProcTakeDCSdata, 0x23, 0, "CrstADCperdRd(): canWr() "},
    {CatNtcan3, ProcTakeDCSdata, 0x24, 0, "CrstADCplocRd(): canWr() "},
    {CatNtcan3, ProcTakeDCSdata, 0x25, 0, "CrstADCcanclP(): canWr() "},
    {CatNtcan3, ProcTakeDCSdata, 0x26, 0, "CrstADCregsRd(): canWr() "},
    {CatNtcan3, ProcTakeDCSdata, 0x27, 0, "CrstADCrgloRd(): canWr() "},
    {CatNtcan3, ProcTakeDCSdata, 0x28, 0, "CrstADCrgloRd(): canRd() "},
    {CatNtcan3, ProcTakeDCSdata, 0x29, 1, "CAN operation(): canRd() "},
    {CatNtcan3, ProcTakeDCSdata, 0x2a, 1, "CAN operation(): canRd() "},
    {CatNtcan3, ProcTakeDCSdata, 0x2b, 1, "CAN operation(): canRd() "},
    {CatNtcan3, ProcTakeDCSdata, 0x2c, 0, "Requested Chan Not Found "},
    {CatNtcan3, ProcTakeDCSdata, 0x2d, 0, "Low number of Responds   "},
    {CatNtcan3, ProcTakeDCSdata, 0x2e, 0, "Not all Chan-s are found "},
    {CatNtcan3, ProcTakeDCSdata, 0x2f, 0, "Wr&Rd Data are not equal "},
    {CatNtcan3, ProcCloseDCSunit, 0x20, 0, "Frag-s Number is too much"},
    {CatNtcan3, ProcCloseDCSnode, 0x20, 1, "canIdDelete(cstSEND)     "},
    {CatNtcan3, ProcCloseDCSnode, 0x21, 1, "canIdDelete(cstREPL)     "},
    {CatNtcan3, ProcCloseDCSnode, 0x22, 1, "CloseDCSunit(Unum/Iden)  "},
    {CatNtcan3, ProcCloseDCSnode, 0x23, 1, "canIdDelete(Unum/Iden)   "},
};
// clang-format on

// Engine procedures with a table of their own, and the text of an action that
// table has no row for.
struct EngineTable {
    // FindEngineTable compares this with the code's procedure number, and the first matching entry
    // is used.
    uint8_t Proc;
    // Returned with flag 0 when the procedure's table has no row for the action. For example,
    // ProcActionError has rows for 0x2d and 0x2f but none for 0x2e, so action 0x2e gives " Unknown
    // Action Error     ".
    const char* DefaultText;
};
// Only the engine procedures named here can resolve actions outside the generic set. Engine rows
// added for a new procedure are never reached unless that procedure also gets an entry here.
constexpr EngineTable kEngineTables[] = {
    {ProcInitDCShost, " Unknown Procedure Error  "},
    {ProcGetScanInfo, " Unknown Procedure Error  "},
    {ProcActionError, " Unknown Action Error     "},
    {ProcRequestError, " Unknown Request Error    "},
    {ProcSetGetByName, " Unknown Request Error    "},
    {ProcErrorHandle, " Unknown ErrHandling Error"},
};

// The procedures each back-end category knows, also those without a row.
struct ListedProc {
    // CategoryHasTable needs any entry with the category, while IsListed needs the exact category
    // and procedure pair.
    uint8_t Category;
    uint8_t Proc;
};
// A back-end row is reachable only if its category and procedure pair appears here. A listed pair
// without rows, such as CatSimulatorTree with ProcCloseDCShost, answers every nonzero action with
// Unknown Procedure Error. A category with no entry at all gets Unknown Procedure Code for every
// code; the engine is the exception, and so is the VORQ category once it is mapped to the
// simulator.
constexpr ListedProc kListedProcs[] = {
    {CatTrunvalex, ProcInitDCSnode},
    {CatTrunvalex, ProcInitDCSunit},
    {CatTrunvalex, ProcSendDCSdata},
    {CatTrunvalex, ProcTakeDCSdata},
    {CatTrunvalex, ProcWaitDCSevent},
    {CatTrunvalex, ProcCloseDCSunit},
    {CatTrunvalex, ProcCloseDCSnode},
    {CatTrunvalex, ProcCloseDCShost},
    {CatSimulator, ProcInitDCSnode},
    {CatSimulator, ProcInitDCSunit},
    {CatSimulator, ProcSendDCSdata},
    {CatSimulator, ProcTakeDCSdata},
    {CatSimulator, ProcWaitDCSevent},
    {CatSimulator, ProcCloseDCSunit},
    {CatSimulator, ProcCloseDCSnode},
    {CatSimulator, ProcCloseDCShost},
    {CatSerial, ProcInitDCSnode},
    {CatSerial, ProcInitDCSunit},
    {CatSerial, ProcSendDCSdata},
    {CatSerial, ProcTakeDCSdata},
    {CatSerial, ProcSimEvent},
    {CatParallel, ProcInitDCSnode},
    {CatParallel, ProcInitDCSunit},
    {CatParallel, ProcSendDCSdata},
    {CatParallel, ProcTakeDCSdata},
    {CatParallel, ProcSimEvent},
    {CatSimulatorTree, ProcInitDCSnode},
    {CatSimulatorTree, ProcInitDCSunit},
    {CatSimulatorTree, ProcSendDCSdata},
    {CatSimulatorTree, ProcTakeDCSdata},
    {CatSimulatorTree, ProcWaitDCSevent},
    {CatSimulatorTree, ProcCloseDCSunit},
    {CatSimulatorTree, ProcCloseDCSnode},
    {CatSimulatorTree, ProcCloseDCShost},
    {CatNtcan2, ProcInitDCSnode},
    {CatNtcan2, ProcInitDCSunit},
    {CatNtcan2, ProcSendDCSstate},
    {CatNtcan2, ProcTakeDCSstate},
    {CatNtcan2, ProcSendDCSdata},
    {CatNtcan2, ProcTakeDCSdata},
    {CatNtcan2, ProcWaitDCSevent},
    {CatNtcan2, ProcCloseDCSunit},
    {CatNtcan2, ProcCloseDCSnode},
    {CatNtcan2, ProcCloseDCShost},
    {CatNtcan3, ProcInitDCSnode},
    {CatNtcan3, ProcInitDCSunit},
    {CatNtcan3, ProcWriteDCSstate},
    {CatNtcan3, ProcSendDCSstate},
    {CatNtcan3, ProcSendDCSdata},
    {CatNtcan3, ProcTakeDCSdata},
    {CatNtcan3, ProcWaitDCSevent},
    {CatNtcan3, ProcCloseDCSunit},
    {CatNtcan3, ProcCloseDCSnode},
    {CatNtcan3, ProcCloseDCShost},
};

// A linear scan over all rows. When several rows share a key the earliest wins, and a key with no
// row gives nullptr.
const MessageRow* FindRow(uint32_t category, uint32_t proc, uint32_t action) {
    const MessageRow* row =
        std::find_if(std::begin(kMessageRows), std::end(kMessageRows), [&](const MessageRow& r) {
            // All three fields must match. Generic rows are stored under kAnyProc, so they are
            // found only when kAnyProc is passed as the procedure.
            return r.Category == category && r.Proc == proc && r.Action == action;
        });
    // find_if returns the end iterator when nothing matches; it becomes nullptr so callers test a
    // single value.
    return row == std::end(kMessageRows) ? nullptr : row;
}

// A linear scan of kEngineTables; nullptr means the procedure has no table of its own.
const EngineTable* FindEngineTable(uint32_t proc) {
    for (const EngineTable& t : kEngineTables) {
        if (t.Proc == proc) return &t;
    }
    return nullptr;
}

// True when the category has at least one listed procedure. GetErrorText uses it to reject
// categories without a back-end table before BackEndText runs.
bool CategoryHasTable(uint32_t category) {
    return std::any_of(std::begin(kListedProcs), std::end(kListedProcs),
                       [&](const ListedProc& l) { return l.Category == category; });
}

// An exact pair test. BackEndText calls it only after the procedure-0 check, so procedure 0 gets
// its answer even when the pair is not listed.
bool IsListed(uint32_t category, uint32_t proc) {
    return std::any_of(std::begin(kListedProcs), std::end(kListedProcs), [&](const ListedProc& l) {
        return l.Category == category && l.Proc == proc;
    });
}

// The actions shared by every engine procedure, each with a kAnyProc row. Any other action, e.g.
// 0x1c, goes to the procedure's own table; under ProcInitDCShost no row has 0x1c, so it gives "
// Unknown Procedure Error  ".
bool IsGenericAction(uint32_t action) {
    return (action >= 0x01 && action <= 0x1a) || action == 0x1e || action == 0x1f;
}

// Every nonzero action returns flag 0 here, so an engine message never appends driver text.
ErrorText EngineText(uint32_t proc, uint32_t action) {
    // Action 0 gives an empty text with flag 1, so the message line holds only the driver status
    // text.
    if (action == 0) return {"", 1};
    // This line has no null check, so every action IsGenericAction accepts must keep a kAnyProc
    // row: 0x01 through 0x1a, 0x1e and 0x1f. Removing one of those rows, or widening
    // IsGenericAction without adding a row, would dereference nullptr here.
    if (IsGenericAction(action)) return {FindRow(CatEngine, kAnyProc, action)->Text, 0};
    // Actions 0x1b-0x1d and 0x20-0x3f: the procedure's own table, if it has one.
    const EngineTable* table = FindEngineTable(proc);
    // A procedure without a table answers every non-generic action with Unknown Procedure Code;
    // e.g. ProcSetGetByAddr with action 0x20.
    if (table == nullptr) return {kUnknownProcedureCode, 0};
    // The lookup uses the real procedure, so one action number means different things per
    // procedure. For example, 0x20 is "Can't open SystConfig File" under ProcInitDCShost and "
    // Fill Unit Info messExceed" under ProcGetScanInfo.
    const MessageRow* row = FindRow(CatEngine, proc, action);
    return {row ? row->Text : table->DefaultText, 0};
}

// The checks run in a fixed order: procedure 0, then the listing, then action 0, then the row.
// Each earlier check settles the result before a later one is reached.
ErrorText BackEndText(uint32_t category, uint32_t proc, uint32_t action) {
    // Procedure 0 gives an empty text. Only the Trunvalex category sets flag 1 for it, so only its
    // message line shows driver text in that case.
    if (proc == 0) return {"", category == CatTrunvalex ? 1 : 0};
    // A procedure that is not listed for the category gets Unknown Procedure Code, even if a row
    // with its numbers exists.
    if (!IsListed(category, proc)) return {kUnknownProcedureCode, 0};
    // Action 0 of a listed procedure gives an empty text with flag 1, so the message line is the
    // driver text alone.
    if (action == 0) return {"", 1};
    const MessageRow* row = FindRow(category, proc, action);
    if (row == nullptr) return {kUnknownProcedureError, 0};
    // The row's own flag decides whether driver text follows. For example, CatNtcan2 with
    // ProcSendDCSstate has flag 1 for action 0x26 but flag 0 for action 0x25.
    return {row->Text, row->Flag};
}

}  // namespace

// Exposes the whole table read-only. The span refers to a constant array of static storage, so it
// stays valid for the life of the program.
std::span<const MessageRow> MessageRows() {
    return kMessageRows;
}

// Every path returns a text that points to a string literal or a table entry, so the pointer stays
// valid without copying.
ErrorText GetErrorText(ErrorCode code) {
    // Kinds 0 and 2 have no message; kinds 1 and 3 are looked up alike.
    if ((code & 1) == 0) return {kUnknownProcedureCode, 0};
    // Only codes with bit 0 set get this far; the category then chooses between the engine path
    // and the back-end path.
    uint32_t category = CategoryOf(code);
    // The engine path never consults kListedProcs; its procedures are checked against
    // kEngineTables instead.
    if (category == CatEngine) return EngineText(ProcedureOf(code), ActionOf(code));
    // The VORQ back end shares the simulator's rows.
    if (category == CatVorq) category = CatSimulator;
    // Tested after the VORQ remap, so VORQ codes use the simulator's listing and rows. For
    // example, a VORQ code for ProcWaitDCSevent with action 0x21 gives "TimeOut of Data waiting  "
    // with flag 0.
    if (!CategoryHasTable(category)) return {kUnknownProcedureCode, 0};
    // Procedure and action still come from the original code; only the category may have been
    // replaced.
    return BackEndText(category, ProcedureOf(code), ActionOf(code));
}

}  // namespace tavrin
