// The service control manager.
#pragma once
#include "win/base.h"

KW_DECLARE_HANDLE(SC_HANDLE);
typedef SC_HANDLE* LPSC_HANDLE;

// Access rights for OpenSCManagerW; SC_MANAGER_ALL_ACCESS (0x000F003F) already contains
// SC_MANAGER_CONNECT and SC_MANAGER_CREATE_SERVICE in its low bits.
#define SC_MANAGER_CONNECT 0x0001
#define SC_MANAGER_CREATE_SERVICE 0x0002
#define SC_MANAGER_ALL_ACCESS 0x000F003F
#define SERVICE_QUERY_STATUS 0x0004
#define SERVICE_START 0x0010
#define SERVICE_STOP 0x0020
// SERVICE_ALL_ACCESS (0x000F01FF) includes the query, start and stop bits (0x0004 | 0x0010 |
// 0x0020).
#define SERVICE_ALL_ACCESS 0x000F01FF
// Every bit set: passed to ChangeServiceConfigW for a DWORD setting that should keep its current
// value.
#define SERVICE_NO_CHANGE 0xFFFFFFFF

// Values of dwServiceType, given to CreateServiceW and reported in SERVICE_STATUS.
#define SERVICE_KERNEL_DRIVER 0x00000001
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
// Start types rise from boot start (0) to disabled (4).
#define SERVICE_BOOT_START 0x00000000
#define SERVICE_SYSTEM_START 0x00000001
#define SERVICE_AUTO_START 0x00000002
#define SERVICE_DEMAND_START 0x00000003
#define SERVICE_DISABLED 0x00000004
#define SERVICE_ERROR_IGNORE 0x00000000
#define SERVICE_ERROR_NORMAL 0x00000001

// dwCurrentState values start at 1, so a zero-filled SERVICE_STATUS holds no valid state.
#define SERVICE_STOPPED 0x00000001
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_STOP_PENDING 0x00000003
#define SERVICE_RUNNING 0x00000004
// Control codes for ControlService; INTERROGATE asks the service to report its status again.
#define SERVICE_CONTROL_STOP 0x00000001
#define SERVICE_CONTROL_INTERROGATE 0x00000004

// Win32 error codes that the service calls fail with.
#define ERROR_DEPENDENT_SERVICES_RUNNING 1051L
#define ERROR_INVALID_SERVICE_CONTROL 1052L
#define ERROR_SERVICE_REQUEST_TIMEOUT 1053L
#define ERROR_SERVICE_ALREADY_RUNNING 1056L
#define ERROR_SERVICE_DISABLED 1058L
#define ERROR_SERVICE_NOT_ACTIVE 1062L
#define ERROR_SERVICE_MARKED_FOR_DELETE 1072L
#define ERROR_SERVICE_EXISTS 1073L

// Seven DWORDs (28 bytes); dwCheckPoint and dwWaitHint only mean something while dwCurrentState is
// one of the pending states.
typedef struct _SERVICE_STATUS {
  DWORD dwServiceType, dwCurrentState, dwControlsAccepted, dwWin32ExitCode, dwServiceSpecificExitCode, dwCheckPoint,
      dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

KW_API SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess);
KW_API SC_HANDLE WINAPI CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName,
                                       DWORD desiredAccess, DWORD serviceType, DWORD startType, DWORD errorControl,
                                       LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, LPDWORD tagId,
                                       LPCWSTR dependencies, LPCWSTR serviceStartName, LPCWSTR password);
KW_API SC_HANDLE WINAPI OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess);
KW_API BOOL WINAPI ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                                       LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, LPDWORD tagId,
                                       LPCWSTR dependencies, LPCWSTR serviceStartName, LPCWSTR password,
                                       LPCWSTR displayName);
// The handle must have been opened with SERVICE_QUERY_STATUS.
KW_API BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
KW_API BOOL WINAPI StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv);
KW_API BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
KW_API BOOL WINAPI DeleteService(SC_HANDLE service);
// Closes manager handles and service handles alike, from OpenSCManagerW, CreateServiceW or
// OpenServiceW.
KW_API BOOL WINAPI CloseServiceHandle(SC_HANDLE handle);
