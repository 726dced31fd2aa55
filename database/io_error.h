// The input/output error that ends a user action at its failing file step.
//
// Codes are the Windows codes the program has always reported (2 file not
// found, 3 invalid filename, 5 access denied, 32 sharing violation, 102 file
// not bound, ...); operating-system errors are mapped to the nearest of them.
#pragma once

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

// Well-known codes.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kDiskFull = 112;
inline constexpr int kFileNotBound = 102;

// "File not found", "Invalid filename", ..., "I/O error <code>".
std::string IoErrorMessage(int code);

#if !defined(_WIN32)
// The nearest Windows code for an errno value. On Windows the codes are the
// system's own.
int WindowsCodeFromErrno(int error);
#endif

// The text of the error box: the message, followed by a full stop when its
// last byte comes after the full stop in byte order ("File not found." but
// "Failed to get data for 'Path'" unchanged).
std::string ErrorBoxText(const std::string& message);

}  // namespace db
