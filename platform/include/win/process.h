// Processes, the console session and user tokens.
#pragma once
#include "win/base.h"

#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define STARTF_USESTDHANDLES 0x00000100
#define PROCESS_ALL_ACCESS 0x001FFFFF
#define TOKEN_ALL_ACCESS 0x000F01FF
#define ERROR_NO_TOKEN 1008L

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved, lpDesktop, lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow, cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess, hThread;
  DWORD dwProcessId, dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef enum _SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous,
  SecurityIdentification,
  SecurityImpersonation,
  SecurityDelegation
} SECURITY_IMPERSONATION_LEVEL;
typedef enum _TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation } TOKEN_TYPE;

// A process runs the host program that the application name maps to in the
// world (Z:\ is the host's file system); its command line is split with the
// Windows rules. Handles are inherited only when asked, and then only the
// standard ones: the layer's handles are not the host's.
KW_API BOOL WINAPI CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                  LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                                  LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                                  LPPROCESS_INFORMATION processInformation);
KW_API BOOL WINAPI CreateProcessAsUserW(HANDLE token, LPCWSTR applicationName, LPWSTR commandLine,
                                        LPSECURITY_ATTRIBUTES processAttributes,
                                        LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                        DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                                        LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);
KW_API BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
KW_API BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
KW_API DWORD WINAPI GetProcessId(HANDLE process);

KW_API DWORD WINAPI WTSGetActiveConsoleSessionId(void);
KW_API BOOL WINAPI WTSQueryUserToken(ULONG sessionId, PHANDLE token);
KW_API BOOL WINAPI DuplicateTokenEx(HANDLE existing, DWORD desiredAccess, LPSECURITY_ATTRIBUTES attributes,
                                    SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE newToken);
KW_API BOOL WINAPI RevertToSelf(void);
KW_API BOOL WINAPI CreateEnvironmentBlock(LPVOID* environment, HANDLE token, BOOL inherit);
KW_API BOOL WINAPI DestroyEnvironmentBlock(LPVOID environment);
