// The input/output error that ends a user action at its failing file step.
//
// Codes are those the program has always reported: Windows system error
// codes (2 file not found, 3 invalid filename, 5 access denied, 32 sharing
// violation, ...), to the nearest of which operating-system errors are
// mapped, and a few codes of the program's runtime library itself (100 to
// 106), which no operating system gives.
#pragma once

#include <span>
#include <stdexcept>
#include <string>

namespace db {

class IoError : public std::runtime_error {
public:
    explicit IoError(int code);
    int code() const { return code_; }

private:
    int code_;
};

// Windows system error codes (ERROR_FILE_NOT_FOUND, ...).
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kNotSameDevice = 17;
inline constexpr int kSeekFailed = 25;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kSharingBufferExceeded = 36;
inline constexpr int kNotSupported = 50;
inline constexpr int kFileExists = 80;
inline constexpr int kInvalidParameter = 87;
inline constexpr int kDiskFull = 112;
inline constexpr int kDirectoryNotEmpty = 145;
inline constexpr int kBusy = 170;
inline constexpr int kFileTooLarge = 223;
inline constexpr int kIoDeviceError = 1117;

// The runtime library's own codes.
inline constexpr int kReadBeyondEndOfFile = 100;
inline constexpr int kDiskWriteFull = 101;
inline constexpr int kFileNotBound = 102;  // no file assigned to the variable
inline constexpr int kInvalidNumericInput = 106;

// "File not found", "Invalid filename", ..., "I/O error <code>".
std::string IoErrorMessage(int code);

#if !defined(_WIN32)
// An errno value and the nearest Windows code to it.
struct ErrnoCode {
    int error;
    int code;
};

// Every errno value with a code of its own; any other gives kGeneralFailure.
std::span<const ErrnoCode> ErrnoCodes();

// The nearest Windows code for an errno value. On Windows the codes are
// the system's own.
int WindowsCodeFromErrno(int error);
#endif

}  // namespace db
