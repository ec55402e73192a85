#pragma once
#include <cstdint>

// Our own stand-ins for the few Windows types, codes and records the serial link passes around.
// Layouts follow what callers fill and read (a DCB is 28 bytes); nothing here comes from Windows.
namespace halvex::platform {

using HANDLE = void*;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Win32 error codes used by the stand-ins.
enum Win32Error : int32_t {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_DATA = 13,
  ERROR_OUTOFMEMORY = 14,
  ERROR_BAD_COMMAND = 22,
  ERROR_GEN_FAILURE = 31,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BUSY = 170,
  ERROR_OPERATION_ABORTED = 995,
  ERROR_IO_INCOMPLETE = 996,
  ERROR_IO_PENDING = 997,
  ERROR_NOT_FOUND = 1168,
};

inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_TIMEOUT = 258;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;
inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

inline constexpr uint32_t GENERIC_READ = 0x80000000;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t FILE_FLAG_OVERLAPPED = 0x40000000;

// Comm event mask bits.
inline constexpr uint32_t EV_RXCHAR = 0x0001;
inline constexpr uint32_t EV_BREAK = 0x0040;
inline constexpr uint32_t EV_ERR = 0x0080;
// Comm error bits (ClearCommError).
inline constexpr uint32_t CE_RXOVER = 0x0001;  // the input queue was full: bytes were lost
inline constexpr uint32_t CE_OVERRUN = 0x0002;
inline constexpr uint32_t CE_RXPARITY = 0x0004;
inline constexpr uint32_t CE_FRAME = 0x0008;
inline constexpr uint32_t CE_BREAK = 0x0010;
// EscapeCommFunction codes.
inline constexpr uint32_t SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6, SETBREAK = 8, CLRBREAK = 9;
// PurgeComm flags.
inline constexpr uint32_t PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4, PURGE_RXCLEAR = 0x8;

// Overlapped status words: Internal holds this while an operation runs, then its Win32 error.
inline constexpr uintptr_t STATUS_PENDING = 0x103;

struct OVERLAPPED {
  uintptr_t Internal;      // STATUS_PENDING while running, else the operation's Win32 error
  uintptr_t InternalHigh;  // bytes transferred
  uint32_t Offset;
  uint32_t OffsetHigh;
  HANDLE hEvent;           // set by the library when the operation completes
};

// Flag word of a DCB: fBinary 0x1, fParity 0x2, fDtrControl bits 4-5, fTXContinueOnXoff 0x80,
// fRtsControl bits 12-13.
inline constexpr uint32_t DCB_fBinary = 0x0001;
inline constexpr uint32_t DCB_fParity = 0x0002;
inline constexpr uint32_t DCB_fDtrControlShift = 4;
inline constexpr uint32_t DCB_fTXContinueOnXoff = 0x0080;
inline constexpr uint32_t DCB_fRtsControlShift = 12;
inline constexpr uint32_t DCB_ControlMask = 0x3;
inline constexpr uint32_t DTR_CONTROL_ENABLE = 1, RTS_CONTROL_ENABLE = 1;
inline constexpr uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
inline constexpr uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2;

struct DCB {
  uint32_t DCBlength;
  uint32_t BaudRate;
  uint32_t flags;
  uint16_t wReserved;
  uint16_t XonLim;
  uint16_t XoffLim;
  uint8_t ByteSize;
  uint8_t Parity;
  uint8_t StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  uint16_t wReserved1;
};
static_assert(sizeof(DCB) == 28);

struct COMMTIMEOUTS {
  uint32_t ReadIntervalTimeout;
  uint32_t ReadTotalTimeoutMultiplier;
  uint32_t ReadTotalTimeoutConstant;
  uint32_t WriteTotalTimeoutMultiplier;
  uint32_t WriteTotalTimeoutConstant;
};

struct COMSTAT {
  uint32_t flags;
  uint32_t cbInQue;
  uint32_t cbOutQue;
};

}  // namespace halvex::platform
